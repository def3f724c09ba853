import QtQuick
import QtQuick.Controls
import Marlowfen

// The app's question dialog: white and rounded, the title (when there is one) above the text, Cancel a text
// button and OK a filled one, not the style's grey panel. Pages give the names their tests look for; what a button
// does stays with the page (cancelClicked, okClicked). Extra content goes under the text, extra buttons after OK.
Dialog {
    id: dialog

    property string text
    property string cancelText: AppStrings.cancel
    property string okText: AppStrings.confirm
    property string titleObjectName
    property string textObjectName
    property string cancelObjectName
    property string okObjectName
    default property alias content: body.data
    property alias extraButtons: extra.data

    signal cancelClicked()
    signal okClicked()

    // Keys go to the dialog once open, so Escape reaches it where its close policy allows.
    focus: true
    width: Math.min((Overlay.overlay ? Overlay.overlay.width : 360) - 48, 360)
    padding: 20
    topPadding: title !== "" ? 14 : 20

    background: Rectangle {
        color: AppTheme.dialogBackground
        radius: 8
    }
    header: Text {
        objectName: dialog.titleObjectName
        visible: dialog.title !== ""
        topPadding: 20
        leftPadding: 20
        rightPadding: 20
        wrapMode: Text.Wrap
        text: dialog.title
        color: AppTheme.dialogTitleColor
        font.pixelSize: AppTheme.dialogTitleSize
        font.weight: AppTheme.dialogTitleWeight
    }

    Column {
        id: body
        width: parent.width
        spacing: 8
        Label {
            objectName: dialog.textObjectName
            visible: text !== ""
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: dialog.text
            color: AppTheme.dialogContentColor
            font.pixelSize: AppTheme.dialogContentSize
        }
    }
    footer: Item {
        implicitHeight: buttons.height + 20
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 20
            spacing: 8
            DialogTextButton {
                objectName: dialog.cancelObjectName
                text: dialog.cancelText
                onClicked: dialog.cancelClicked()
            }
            DialogFilledButton {
                objectName: dialog.okObjectName
                text: dialog.okText
                onClicked: dialog.okClicked()
            }
            Row {
                id: extra
                spacing: 8
            }
        }
    }
}
