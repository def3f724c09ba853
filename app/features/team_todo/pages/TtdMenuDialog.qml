import QtQuick
import QtQuick.Controls
import Marlowfen

// A simple dialog listing menu entries ({key, text}); choosing one closes it and gives its key.
Popup {
    id: menu
    objectName: "ttdMenu"

    property var entries: []

    signal chosen(string key)

    function show(entries) {
        menu.entries = entries
        open()
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 96 : 240, 280)
    padding: 0
    topPadding: 8
    bottomPadding: 8

    background: Rectangle {
        color: AppTheme.dialogBackground
        radius: 8
    }

    contentItem: Column {
        Repeater {
            model: menu.entries
            delegate: ItemDelegate {
                required property var modelData
                objectName: "ttdMenu_" + modelData.key
                width: menu.width
                height: 46
                contentItem: Text {
                    leftPadding: 12
                    verticalAlignment: Text.AlignVCenter
                    text: parent.modelData.text
                    font.pixelSize: 16
                    color: "black"
                }
                onClicked: {
                    const key = modelData.key
                    menu.close()
                    menu.chosen(key)
                }
            }
        }
    }
}
