import QtQuick
import QtQuick.Controls
import Marlowfen

// A one-field text dialog: "Cancel" closes with nothing, the confirm button with the text exactly as typed.
Popup {
    id: dialog
    objectName: "textInputDialog"

    property string title
    property string hint
    property string initial
    property int maxLines: 1
    property int maxLength: 0
    property string confirmLabel

    // The entered text, or null when cancelled or dismissed.
    signal finished(var result)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 320, 360)
    padding: 20

    property bool confirmed: false
    function confirm() {
        confirmed = true
        close()
    }
    onOpened: {
        confirmed = false
        field.text = initial
        field.forceActiveFocus()
    }
    onClosed: finished(confirmed ? field.text : null)

    background: Rectangle {
        color: AppTheme.dialogBackground
        radius: 8
    }

    contentItem: Column {
        spacing: 14
        Text {
            width: parent.width
            text: dialog.title
            color: AppTheme.dialogTitleColor
            font.pixelSize: AppTheme.dialogTitleSize
            font.weight: AppTheme.dialogTitleWeight
        }
        TextArea {
            id: field
            objectName: "textInputField"
            width: parent.width
            placeholderText: dialog.hint
            placeholderTextColor: AppTheme.fieldHint
            wrapMode: dialog.maxLines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
            height: Math.max(40, Math.min(dialog.maxLines, Math.max(1, lineCount)) * (font.pixelSize + 6) + 20)
            leftPadding: AppTheme.fieldPaddingH
            rightPadding: AppTheme.fieldPaddingH
            topPadding: AppTheme.fieldPaddingV
            bottomPadding: AppTheme.fieldPaddingV
            background: Rectangle {
                color: AppTheme.fieldFill
                radius: AppTheme.fieldRadius
                border.width: field.activeFocus ? AppTheme.fieldFocusWidth : 0
                border.color: AppTheme.primary
            }
            // One line unless more are allowed; there Enter confirms, as in any one-line dialog. At most maxLength
            // characters.
            Keys.onReturnPressed: event => field.enter(event)
            Keys.onEnterPressed: event => field.enter(event)
            function enter(event) {
                event.accepted = dialog.maxLines <= 1
                if (event.accepted)
                    dialog.confirm()
            }
            onTextChanged: {
                if (dialog.maxLength > 0 && text.length > dialog.maxLength) {
                    const at = cursorPosition
                    text = text.slice(0, dialog.maxLength)
                    cursorPosition = Math.min(at, text.length)
                }
            }
        }
        Text {
            visible: dialog.maxLength > 0
            anchors.right: parent.right
            text: field.text.length + "/" + dialog.maxLength
            color: AppTheme.bodySmallColor
            font.pixelSize: AppTheme.bodySmallSize
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogTextButton {
                objectName: "textInputCancel"
                text: AppStrings.cancel
                onClicked: dialog.close()
            }
            DialogFilledButton {
                objectName: "textInputConfirm"
                text: dialog.confirmLabel !== "" ? dialog.confirmLabel : AppStrings.save
                onClicked: dialog.confirm()
            }
        }
    }
}
