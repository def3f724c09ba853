import QtQuick
import QtQuick.Controls
import Marlowfen

// The reader tools' dialog of the moment: a list of entries (menu, block actions, notes, bookmarks, results,
// contents) or a text field (note editor, search). Each dialog is a popup of its own, centred on this item (laid over
// the reader page, which on the desktop is a pane beside the navigation, not the whole window).
Item {
    id: host
    required property EbookReaderTools tools

    Loader {
        id: loader
        active: host.tools.dialog !== ""
        sourceComponent: host.tools.dialog === "note" || host.tools.dialog === "search" ? inputDialog : listDialog
        onLoaded: item.open()
    }

    Component {
        id: listDialog
        Popup {
            id: popup
            objectName: "ebookDialog"
            readonly property int serial: host.tools.serial
            parent: host
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            height: Math.min(implicitHeight, parent.height - 96)
            modal: true
            dim: true
            // Takes the keys while open, so Escape closes it rather than reaching the reader.
            focus: true
            padding: 0
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: host.tools.dismiss(serial)
            background: Rectangle { color: AppTheme.dialogBackground; radius: 8 }
            contentItem: Column {
                Text {
                    objectName: "ebookDialogTitle"
                    width: parent.width
                    padding: 20
                    bottomPadding: 12
                    text: host.tools.dialogTitle
                    wrapMode: Text.Wrap
                    color: AppTheme.dialogTitleColor
                    font.pixelSize: AppTheme.dialogTitleSize
                    font.weight: AppTheme.dialogTitleWeight
                }
                ListView {
                    id: list
                    width: parent.width
                    height: Math.min(contentHeight, (popup.parent ? popup.parent.height : 640) - 200)
                    clip: true
                    model: host.tools.entries
                    boundsBehavior: Flickable.StopAtBounds
                    delegate: ItemDelegate {
                        id: entry
                        required property int index
                        required property var modelData
                        objectName: "ebookDialogEntry_" + index
                        width: list.width
                        leftPadding: 20 + modelData.indent
                        rightPadding: 20
                        contentItem: Text {
                            text: entry.modelData.label
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            color: AppTheme.listText
                        }
                        onClicked: host.tools.choose(index)
                    }
                }
                Item { width: 1; height: 8 }
            }
        }
    }

    Component {
        id: inputDialog
        Popup {
            id: popup
            objectName: "ebookInputDialog"
            readonly property int serial: host.tools.serial
            readonly property bool note: host.tools.dialog === "note"
            parent: host
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            modal: true
            dim: true
            padding: 20
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onOpened: field.forceActiveFocus()
            onClosed: host.tools.dismiss(serial)
            background: Rectangle { color: AppTheme.dialogBackground; radius: 8 }
            contentItem: Column {
                spacing: 14
                Text {
                    objectName: "ebookInputTitle"
                    width: parent.width
                    text: host.tools.dialogTitle
                    color: AppTheme.dialogTitleColor
                    font.pixelSize: AppTheme.dialogTitleSize
                    font.weight: AppTheme.dialogTitleWeight
                }
                TextArea {
                    id: field
                    objectName: "ebookInputField"
                    width: parent.width
                    text: host.tools.inputText
                    placeholderText: popup.note ? AppStrings.ebookNoteHint : AppStrings.ebookSearchHint
                    placeholderTextColor: AppTheme.fieldHint
                    wrapMode: popup.note ? TextEdit.Wrap : TextEdit.NoWrap
                    readonly property real lineHeight: font.pixelSize + 6
                    height: (popup.note ? Math.max(3, Math.min(5, lineCount)) : 1) * lineHeight + 20
                    background: Rectangle {
                        color: AppTheme.fieldFill
                        radius: AppTheme.fieldRadius
                        border.width: field.activeFocus ? AppTheme.fieldFocusWidth : 0
                        border.color: AppTheme.primary
                    }
                    // The search takes Enter as its button.
                    Keys.onReturnPressed: event => {
                        if (popup.note) {
                            event.accepted = false
                            return
                        }
                        host.tools.answer(true, field.text)
                    }
                    Keys.onEnterPressed: event => Keys.returnPressed(event)
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    Button {
                        objectName: "ebookInputCancel"
                        flat: true
                        text: popup.note ? AppStrings.cancel : AppStrings.close
                        onClicked: host.tools.answer(false, "")
                    }
                    Button {
                        objectName: "ebookInputOk"
                        highlighted: true
                        text: popup.note ? AppStrings.save : AppStrings.ebookMenuSearch
                        onClicked: host.tools.answer(true, field.text)
                    }
                }
            }
        }
    }
}
