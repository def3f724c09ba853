import QtQuick
import Marlowfen

// A wheel of whole numbers from `from` to `to`, items `itemHeight` apart. The item in the middle is the selection,
// shown larger, bold and red; the wheel always comes to rest on an item. `value` only moves the wheel (it is never
// written here); a turn by the member reports through picked as each item passes the middle and through settled
// where the wheel comes to rest. The drum look tilts the items away from the middle line under a white fade at
// both ends that lets touches through.
Item {
    id: wheel
    objectName: "storyWheel"

    property int from: 0
    property int to: 0
    property int value: from
    property int itemHeight: 40
    property int visibleItems: 5
    // function(number) giving the item's text; plain decimal when unset.
    property var formatter: null
    property int pixelSize: 16
    property int selectedPixelSize: 20
    property bool drum: false
    readonly property int selected: view.currentIndex < 0 ? from : from + view.currentIndex
    property alias currentIndex: view.currentIndex
    property alias count: view.count
    property alias moving: view.moving

    signal picked(int value)
    signal settled(int value)
    signal longPressed()

    implicitWidth: 64
    implicitHeight: itemHeight * visibleItems

    function moveTo(number) {
        const index = Math.max(0, Math.min(view.count - 1, number - from))
        // The member's own turn is never taken out of the hand.
        if (view.moving && index === view.currentIndex)
            return
        if (index !== view.currentIndex)
            view.currentIndex = index
        view.positionViewAtIndex(index, ListView.Center)
    }
    // A mouse wheel turns one item a notch (an angle of 120), a touchpad one item per itemHeight of travel; what a
    // partial turn leaves is carried to the next event, and dropped when the direction or the device changes.
    property real wheelRest: 0
    property bool wheelInPixels: false
    function turnByWheel(pixelY, angleY) {
        const inPixels = pixelY !== 0
        const delta = inPixels ? pixelY : angleY
        if (delta === 0 || view.count === 0)
            return
        if (inPixels !== wheelInPixels || wheelRest * delta < 0)
            wheelRest = 0
        wheelInPixels = inPixels
        wheelRest += delta
        const unit = inPixels ? itemHeight : 120
        const steps = wheelRest > 0 ? Math.floor(wheelRest / unit) : -Math.floor(-wheelRest / unit)
        if (steps === 0)
            return
        wheelRest -= steps * unit
        // Turned away from the member (a positive delta): back towards the first item.
        const index = Math.max(0, Math.min(view.count - 1, view.currentIndex - steps))
        if (index === view.currentIndex)
            return
        view.currentIndex = index
        view.positionViewAtIndex(index, ListView.Center)
        picked(from + index)
        settled(from + index)
    }

    // A new value or range: the wheel follows at once when it is laid out, else after the next frame.
    onValueChanged: view.height > 0 ? moveTo(value) : Qt.callLater(() => moveTo(value))
    Component.onCompleted: moveTo(value)

    ListView {
        id: view
        anchors.fill: parent
        clip: true
        model: Math.max(0, wheel.to - wheel.from + 1)
        snapMode: ListView.SnapToItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: (height - wheel.itemHeight) / 2
        preferredHighlightEnd: (height + wheel.itemHeight) / 2
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        // A turn through thousands of items makes no new ones: few live items, handed on as they leave.
        reuseItems: true
        cacheBuffer: wheel.itemHeight
        // Inside the view, which sees every touch first; a handler above it would keep the view from turning.
        TapHandler {
            onLongPressed: wheel.longPressed()
        }

        onCountChanged: Qt.callLater(() => wheel.moveTo(wheel.value))
        onHeightChanged: Qt.callLater(() => wheel.moveTo(wheel.value))
        onCurrentIndexChanged: {
            if (currentIndex >= 0 && wheel.from + currentIndex !== wheel.value && (moving || dragging || flicking))
                wheel.picked(wheel.from + currentIndex)
        }
        onMovementEnded: {
            if (wheel.from + currentIndex !== wheel.value)
                wheel.picked(wheel.from + currentIndex)
            wheel.settled(wheel.from + currentIndex)
        }

        delegate: Text {
            id: cell
            required property int index
            readonly property bool isSelected: ListView.isCurrentItem
            objectName: wheel.objectName + "_" + (wheel.from + index)
            width: view.width
            height: wheel.itemHeight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: wheel.formatter ? wheel.formatter(wheel.from + index) : String(wheel.from + index)
            color: isSelected ? "red" : "black"
            font.bold: isSelected
            font.pixelSize: isSelected ? wheel.selectedPixelSize : wheel.pixelSize
            // A drum seen from the front: items tilt away from the middle line, by 24 degrees an item.
            transform: Rotation {
                origin.x: cell.width / 2
                origin.y: cell.height / 2
                axis { x: 1; y: 0; z: 0 }
                angle: wheel.drum
                       ? Math.max(-80, Math.min(80, (cell.y - view.contentY - (view.height - cell.height) / 2) / wheel.itemHeight * 24))
                       : 0
            }
        }
    }

    // Only the wheel: presses and drags go to the view under it.
    MouseArea {
        objectName: wheel.objectName + "WheelArea"
        anchors.fill: view
        acceptedButtons: Qt.NoButton
        onWheel: event => wheel.turnByWheel(event.pixelDelta.y, event.angleDelta.y)
    }

    // Takes no touch: the view under it turns.
    Rectangle {
        anchors.fill: parent
        visible: wheel.drum
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.9) }
            GradientStop { position: 0.2; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.8; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0.9) }
        }
    }
}
