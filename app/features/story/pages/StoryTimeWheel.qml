import QtQuick
import QtQuick.Controls
import Marlowfen

// One scroll wheel of the story time sheet: items 40 px high drawn on a turning drum, the current one red and bold,
// a white fade over both ends that lets touches through. `settled` tells where the member left it; `show` turns it
// from outside without telling.
Tumbler {
    id: wheel

    // The member brought the wheel to rest on this item (a flick, a drag, the mouse wheel).
    signal settled(int index)
    signal longPressed()

    readonly property int itemHeight: 40
    property bool showing: false

    function show(index) {
        if (index < 0 || index >= count)
            return
        showing = true
        currentIndex = index
        positionViewAtIndex(index, Tumbler.Center)
        showing = false
    }

    visibleItemCount: Math.max(1, Math.round(height / itemHeight))
    wrap: false

    onMovingChanged: {
        if (!moving && !showing)
            settled(currentIndex)
    }

    delegate: Text {
        id: label
        required property var modelData
        required property int index
        readonly property bool current: index === wheel.currentIndex
        // The view sizes only the entries it made before it first moved: each sizes itself.
        width: wheel.availableWidth
        height: wheel.itemHeight
        text: modelData
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: current ? "red" : "black"
        font.pixelSize: current ? 16 : 14
        font.bold: current
        // A drum seen from the front: entries tilt away from the middle line.
        transform: Rotation {
            origin.x: label.width / 2
            origin.y: label.height / 2
            axis { x: 1; y: 0; z: 0 }
            angle: Math.max(-80, Math.min(80, -label.Tumbler.displacement * 24))
        }
        // On the entries: the view takes presses before anything under it.
        TapHandler {
            onLongPressed: wheel.longPressed()
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.9) }
            GradientStop { position: 0.2; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.8; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0.9) }
        }
    }
}
