import QtQuick
import QtQuick.Controls
import Marlowfen

// The shared-users or shared-groups dialog: one tick row per candidate ({label, ticked}); a tap on a row toggles
// it. `answered(ok, ticks)` once per opening with one flag per candidate.
Popup {
    id: dialog
    objectName: "ttdShareDialog"

    property string title
    property var ticks: []
    property var labels: []

    signal answered(bool ok, var ticks)

    function show(title, entries) {
        dialog.title = title
        dialog.ticks = entries.map(e => e.ticked)
        dialog.labels = entries.map(e => e.label)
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
    onClosed: answered(ok, ticks)

    background: Rectangle {
        color: AppTheme.dialogBackground
        radius: 8
    }

    contentItem: Column {
        spacing: 10
        Text {
            width: parent.width
            text: dialog.title
            color: AppTheme.dialogTitleColor
            font.pixelSize: AppTheme.dialogTitleSize
            font.weight: AppTheme.dialogTitleWeight
        }
        ListView {
            id: list
            objectName: "ttdShareList"
            width: parent.width
            height: Math.min(contentHeight, 300)
            clip: true
            model: dialog.labels.length
            delegate: ItemDelegate {
                id: row
                required property int index
                objectName: "ttdShareRow_" + index
                width: list.width
                height: 40
                contentItem: Row {
                    spacing: 6
                    CheckBox {
                        objectName: "ttdShareTick_" + row.index
                        anchors.verticalCenter: parent.verticalCenter
                        checked: dialog.ticks[row.index] === true
                        onClicked: row.toggle()
                    }
                    Text {
                        objectName: "ttdShareLabel_" + row.index
                        anchors.verticalCenter: parent.verticalCenter
                        text: dialog.labels[row.index]
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                    }
                }
                function toggle() {
                    const next = dialog.ticks.slice()
                    next[index] = !next[index]
                    dialog.ticks = next
                }
                onClicked: toggle()
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "ttdShareCancel"
                flat: true
                text: AppStrings.cancel
                onClicked: dialog.close()
            }
            Button {
                objectName: "ttdShareOk"
                text: AppStrings.confirm
                onClicked: {
                    dialog.ok = true
                    dialog.close()
                }
            }
        }
    }
}
