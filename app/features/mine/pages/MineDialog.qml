import QtQuick
import QtQuick.Controls
import Marlowfen

// The page's one dialog: a question, or a password field that hides what is typed. Cancel answers no, OK answers
// with the field's text as typed. Only the buttons close it: the state opens the next dialog at once, and a late
// close of the previous one must not count as an answer to it.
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
    footer: DialogButtonBox {
        Button {
            objectName: "mineDialogCancel"
            text: AppStrings.cancel
            onClicked: dialog.reply(false)
        }
        Button {
            objectName: "mineDialogOk"
            text: AppStrings.confirm
            onClicked: dialog.reply(true)
        }
    }
}
