import QtQuick
import QtQuick.Controls
import Marlowfen

// The page's one dialog: a question, or a password field that hides what is typed. Cancel answers no, OK answers
// with the field's text as typed. Only the buttons close it: the state opens the next dialog at once, and a late
// close of the previous one must not count as an answer to it.
ConfirmDialog {
    id: dialog
    objectName: "mineDialog"
    required property MinePageState state

    modal: true
    visible: state.dialog !== ""
    anchors.centerIn: Overlay.overlay
    title: state.dialogTitle
    closePolicy: Popup.NoAutoClose
    text: state.dialogText
    titleObjectName: "mineDialogTitle"
    textObjectName: "mineDialogText"
    cancelObjectName: "mineDialogCancel"
    okObjectName: "mineDialogOk"
    onCancelClicked: reply(false)
    onOkClicked: reply(true)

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
