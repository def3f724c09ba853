import QtQuick
import QtQuick.Controls
import Marlowfen

// A picture's, video's or lecture's long press: Cancel, Report or Save; answers "cancel", "report" or "save"
// ("" when dismissed).
Popup {
    id: dialog
    objectName: "saveMediaDialog"

    property string title: ""
    property string messageId: ""
    signal finished(string messageId, string answer)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 360)
    padding: 20

    property string answer: ""
    onOpened: answer = ""
    onClosed: finished(messageId, answer)

    background: Rectangle { color: AppTheme.dialogBackground; radius: 8 }

    contentItem: Column {
        spacing: 16
        Text {
            objectName: "saveMediaTitle"
            text: dialog.title
            color: AppTheme.dialogTitleColor
            font.pointSize: 17
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Repeater {
                model: [{ "key": "cancel", "text": AppStrings.cancel }, { "key": "report", "text": AppStrings.report },
                    { "key": "save", "text": AppStrings.save }]
                delegate: Button {
                    id: action
                    required property var modelData
                    objectName: "saveMedia_" + action.modelData.key
                    flat: true
                    text: action.modelData.text
                    onClicked: {
                        dialog.answer = action.modelData.key
                        dialog.close()
                    }
                }
            }
        }
    }
}
