import QtQuick
import QtQuick.Controls
import Marlowfen

// A share card before it goes: its title, picture and phrase; answers true for Share.
Popup {
    id: dialog
    objectName: "shareCardDialog"

    property string title: ""
    property string image: ""
    property string content: ""
    signal finished(bool share)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 50 : 320, 420)
    padding: 0

    property bool shared: false
    onOpened: shared = false
    onClosed: finished(shared)

    background: Rectangle { color: "white"; radius: 8 }

    contentItem: Column {
        spacing: 0
        Rectangle {
            width: parent.width
            height: 44
            radius: 8
            color: "#2196F3"
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 8; color: parent.color }
            Text {
                objectName: "shareCardTitle"
                anchors.centerIn: parent
                text: dialog.title
                textFormat: Text.PlainText
                color: "white"
                font.pointSize: 16
                font.bold: true
            }
        }
        Item { width: 1; height: 12 }
        Image {
            objectName: "shareCardImage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            height: 67
            fillMode: Image.Stretch
            source: dialog.image === "" ? "" : "qrc:/qt/qml/Marlowfen/" + dialog.image
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "shareCardContent"
            width: parent.width - 32
            x: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialog.content
            textFormat: Text.PlainText
            color: "#333333"
            font.pointSize: 14
        }
        Item { width: 1; height: 12 }
        Rectangle { width: parent.width; height: 1; color: "#E0E0E0" }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 72
            Button {
                objectName: "shareCardCancel"
                flat: true
                text: AppStrings.cancel
                onClicked: dialog.close()
            }
            Button {
                objectName: "shareCardShare"
                flat: true
                text: AppStrings.shareConfirm
                onClicked: {
                    dialog.shared = true
                    dialog.close()
                }
            }
        }
    }
}
