import QtQuick
import QtQuick.Controls
import Marlowfen

// Picture or video: answers "image", "video", or "" when dismissed.
Popup {
    id: dialog
    objectName: "mediaChoiceDialog"

    signal finished(string choice)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 50 : 320, 360)
    padding: 0

    property string chosen: ""
    onOpened: chosen = ""
    onClosed: finished(chosen)

    background: Rectangle { color: "white"; radius: 8 }

    contentItem: Column {
        Rectangle {
            width: parent.width
            height: 44
            radius: 8
            color: "#2196F3"
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 8; color: parent.color }
            Text {
                anchors.centerIn: parent
                text: "选择媒体"
                color: "white"
                font.pointSize: 16
            }
        }
        Repeater {
            model: [{ "key": "image", "icon": "▧", "text": "发送图片" }, { "key": "video", "icon": "▶", "text": "发送视频" }]
            delegate: ItemDelegate {
                id: choiceRow
                required property var modelData
                objectName: "mediaChoice_" + choiceRow.modelData.key
                width: dialog.width
                height: 52
                text: choiceRow.modelData.icon + "  " + choiceRow.modelData.text
                onClicked: {
                    dialog.chosen = choiceRow.modelData.key
                    dialog.close()
                }
            }
        }
    }
}
