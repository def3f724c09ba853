import QtQuick
import QtQuick.Controls
import Marlowfen

// The page's one dialog: a question, or a password field that hides what is typed. Cancel, a tap outside or
// Escape answer no; OK answers with the field's text as typed.
Dialog {
    id: dialog
    objectName: "mineDialog"
    required property MinePageState state

    modal: true
    visible: state.dialog !== ""
    anchors.centerIn: Overlay.overlay
    width: Math.min((Overlay.overlay ? Overlay.overlay.width : 360) - 48, 360)
    title: state.dialogTitle
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    property bool answered: false
    onOpened: {
        answered = false
        field.text = ""
        if (state.dialogMasked)
            field.forceActiveFocus()
    }
    onClosed: {
        if (!answered)
            state.answer(false, "")
        field.text = ""
    }

    function reply(ok) {
        answered = true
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
