import QtQuick
import QtQuick.Controls
import Marlowfen

// A bottom sheet with one wheel of texts: Cancel (or a tap outside) answers nothing, OK the entry in the middle.
Popup {
    id: sheet
    objectName: "wheelSheet"

    property string title
    property var options: []
    property int start: 0

    // The chosen text, or null.
    signal finished(var choice)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 360
    height: 300
    padding: 0

    property var chosen: null
    onAboutToShow: {
        chosen = null
        wheel.currentIndex = Math.max(0, Math.min(start, options.length - 1))
    }
    // A wheel that was not on screen yet does not scroll to its index by itself.
    onOpened: wheel.positionViewAtIndex(wheel.currentIndex, Tumbler.Center)
    onClosed: finished(chosen)

    background: Rectangle {
        color: "white"
    }

    contentItem: Column {
        SheetHeader {
            width: parent.width
            title: sheet.title
            namePrefix: "wheelSheet"
            onCancelled: sheet.close()
            onConfirmed: {
                sheet.chosen = sheet.options[wheel.currentIndex] === undefined ? null : sheet.options[wheel.currentIndex]
                sheet.close()
            }
        }
        Item {
            width: parent.width
            height: sheet.height - 49
            WheelColumn {
                id: wheel
                objectName: "wheelSheetWheel"
                anchors.fill: parent
                model: sheet.options
            }
        }
    }
}
