import QtQuick
import Marlowfen

// A wheel of whole numbers from `from` to `to`, items 40 px apart. The item in the middle is the selection, shown
// larger, bold and red; the wheel always comes to rest on an item. `value` only moves the wheel (it is never
// written here); a turn by the member reports through picked.
ListView {
    id: wheel
    objectName: "storyWheel"

    property int from: 0
    property int to: 0
    property int value: from
    property int itemHeight: 40
    property int visibleItems: 5
    // function(number) giving the item's text; plain decimal when unset.
    property var formatter: null
    readonly property int selected: currentIndex < 0 ? from : from + currentIndex

    signal picked(int value)

    implicitWidth: 64
    implicitHeight: itemHeight * visibleItems
    clip: true
    model: Math.max(0, to - from + 1)
    snapMode: ListView.SnapToItem
    highlightRangeMode: ListView.StrictlyEnforceRange
    preferredHighlightBegin: (height - itemHeight) / 2
    preferredHighlightEnd: (height + itemHeight) / 2
    highlightMoveDuration: 0
    boundsBehavior: Flickable.StopAtBounds

    function moveTo(number) {
        const index = Math.max(0, Math.min(count - 1, number - from))
        if (index !== currentIndex)
            currentIndex = index
        positionViewAtIndex(index, ListView.Center)
    }
    // A new value or range: the wheel follows at once when it is laid out, else after the next frame.
    onValueChanged: width > 0 ? moveTo(value) : Qt.callLater(() => moveTo(value))
    onCountChanged: Qt.callLater(() => moveTo(value))
    Component.onCompleted: moveTo(value)
    onCurrentIndexChanged: {
        if (currentIndex >= 0 && from + currentIndex !== value && (moving || dragging || flicking))
            picked(from + currentIndex)
    }
    onMovementEnded: if (from + currentIndex !== value) picked(from + currentIndex)

    delegate: Text {
        id: cell
        required property int index
        readonly property bool isSelected: ListView.isCurrentItem
        objectName: wheel.objectName + "_" + (wheel.from + index)
        width: wheel.width
        height: wheel.itemHeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: wheel.formatter ? wheel.formatter(wheel.from + index) : String(wheel.from + index)
        color: isSelected ? "red" : "black"
        font.bold: isSelected
        font.pixelSize: isSelected ? 20 : 16
    }
}
