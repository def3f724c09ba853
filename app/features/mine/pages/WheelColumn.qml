import QtQuick
import QtQuick.Controls
import Marlowfen

// One turning wheel of texts, centred, with a frame around the entry in the middle; flicked, or tapped on an entry.
Tumbler {
    id: wheel
    visibleItemCount: 5
    wrap: false

    // An index set from outside (the start, a clamped day) also moves the wheel; a flick moves it itself.
    onCurrentIndexChanged: {
        if (!moving && visible)
            positionViewAtIndex(currentIndex, Tumbler.Center)
    }

    delegate: Text {
        required property var modelData
        required property int index
        // Tumbler leaves entries unsized that the view creates while it moves to a new index: each sizes itself.
        width: wheel.availableWidth
        height: wheel.availableHeight / wheel.visibleItemCount
        text: modelData
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 17
        color: index === wheel.currentIndex ? AppTheme.titleMediumColor : AppTheme.bodySmallColor
        opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2 + 0.5)
        // A tap on an entry turns the wheel to it.
        TapHandler {
            onTapped: wheel.currentIndex = parent.index
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: parent.width - 16
        height: parent.height / wheel.visibleItemCount
        color: "transparent"
        border.color: AppTheme.divider
        border.width: 1
        radius: 4
    }
}
