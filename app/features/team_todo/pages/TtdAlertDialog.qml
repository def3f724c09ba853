import QtQuick
import QtQuick.Controls
import Marlowfen

// A title, a text and OK, with Cancel before it when `withCancel`; `answered(ok)` once per opening (dismissing it
// answers false).
Popup {
    id: dialog
    objectName: "ttdAlertDialog"

    property string title
    property string text
    property bool withCancel: true

    signal answered(bool ok)

    function ask(title, text, withCancel) {
        dialog.title = title
        dialog.text = text
        dialog.withCancel = withCancel
        open()
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 360)
    padding: 20

    property bool ok: false
    onOpened: ok = false
    onClosed: answered(ok)

    background: Rectangle {
        color: AppTheme.dialogBackground
        radius: 8
    }

    contentItem: Column {
        spacing: 14
        Text {
            objectName: "ttdAlertTitle"
            width: parent.width
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.dialogTitleColor
            font.pixelSize: AppTheme.dialogTitleSize
            font.weight: AppTheme.dialogTitleWeight
        }
        Text {
            objectName: "ttdAlertText"
            width: parent.width
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.dialogContentColor
            font.pixelSize: AppTheme.dialogContentSize
            lineHeight: 1.3
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "ttdAlertCancel"
                visible: dialog.withCancel
                flat: true
                text: AppStrings.cancel
                onClicked: dialog.close()
            }
            Button {
                objectName: "ttdAlertOk"
                text: AppStrings.confirm
                onClicked: {
                    dialog.ok = true
                    dialog.close()
                }
            }
        }
    }
}
