import QtQuick
import QtQuick.Controls
import Marlowfen

// The page's one dialog: a question, or a password field that hides what is typed. Cancel answers no, OK answers
// with the field's text as typed. Only the buttons close it: the state opens the next dialog at once, and a late
// close of the previous one must not count as an answer to it. Drawn as the app's other dialogs are (white, rounded,
// a text button and a filled one), not in the style's grey.
Dialog {
    id: dialog
    objectName: "mineDialog"
    required property MinePageState state

    modal: true
    visible: state.dialog !== ""
    anchors.centerIn: Overlay.overlay
    width: Math.min((Overlay.overlay ? Overlay.overlay.width : 360) - 48, 360)
    title: state.dialogTitle
    closePolicy: Popup.NoAutoClose
    padding: 20
    topPadding: 14

    background: Rectangle {
        color: AppTheme.dialogBackground
        radius: 8
    }
    header: Text {
        objectName: "mineDialogTitle"
        topPadding: 20
        leftPadding: 20
        rightPadding: 20
        wrapMode: Text.Wrap
        text: dialog.title
        color: AppTheme.dialogTitleColor
        font.pixelSize: AppTheme.dialogTitleSize
        font.weight: AppTheme.dialogTitleWeight
    }

    onOpened: {
        field.text = ""
        if (state.dialogMasked)
            field.forceActiveFocus()
    }

    function reply(ok) {
        const text = field.text
        field.text = ""
        state.answer(ok, text)
    }

    Column {
        width: parent.width
        spacing: 8
        Label {
            objectName: "mineDialogText"
            visible: text !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: dialog.state.dialogText
            color: AppTheme.dialogContentColor
            font.pixelSize: AppTheme.dialogContentSize
        }
        TextField {
            id: field
            objectName: "mineDialogField"
            visible: dialog.state.dialogMasked
            width: parent.width
            echoMode: TextInput.Password
            passwordCharacter: "•"
            placeholderText: dialog.state.dialogHint
            onAccepted: dialog.reply(true)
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
                objectName: "mineDialogCancel"
                text: AppStrings.cancel
                onClicked: dialog.reply(false)
            }
            DialogFilledButton {
                objectName: "mineDialogOk"
                text: AppStrings.confirm
                onClicked: dialog.reply(true)
            }
        }
    }
}
