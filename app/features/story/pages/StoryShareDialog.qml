import QtQuick
import QtQuick.Controls
import Marlowfen

// Picks one member or room to share a story with: both group captions always, one selection across both, none at
// first. Share answers true with the selection (possibly none), Cancel or dismissing answers false.
Popup {
    id: dialog
    objectName: "storyShareDialog"

    property var members: []
    property var rooms: []
    property string selected: ""

    signal finished(bool confirmed, string target)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 320, 380)
    height: Math.min(parent ? parent.height - 96 : 480, 520)
    padding: 20

    property bool confirmed: false
    onAboutToShow: {
        confirmed = false
        selected = ""
    }
    onClosed: finished(confirmed, confirmed ? selected : "")

    background: Rectangle {
        color: AppTheme.dialogBackground
        radius: 8
    }

    component GroupCaption: Text {
        width: parent ? parent.width : 0
        topPadding: 8
        bottomPadding: 4
        color: "#757575"
        font.pixelSize: 12
        font.bold: true
    }

    component TargetRow: Item {
        id: row
        required property var target
        objectName: "storyShareRow_" + target.name
        width: parent ? parent.width : 0
        height: 40
        RadioButton {
            id: radio
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            checked: dialog.selected === row.target.name
            onClicked: dialog.selected = row.target.name
        }
        Rectangle {
            id: thumb
            visible: row.target.avatar !== ""
            anchors.left: radio.right
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? 28 : 0
            height: 28
            radius: 4
            clip: true
            color: "#EEEEEE"
            CachedNetImage {
                anchors.fill: parent
                url: row.target.avatarUrl
                fit: Image.PreserveAspectCrop
                cacheWidth: 90
                errorBuilder: Component {
                    Rectangle {
                        color: "#E0E0E0"
                        Text { anchors.centerIn: parent; text: "\uD83D\uDC64"; color: "#9E9E9E"; font.pixelSize: 14 }
                    }
                }
            }
        }
        Text {
            anchors.left: thumb.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: row.target.label
            color: AppTheme.dialogContentColor
            font.pixelSize: 15
        }
        TapHandler { onTapped: dialog.selected = row.target.name }
    }

    contentItem: Column {
        spacing: 12
        Text {
            width: parent.width
            text: AppStrings.shareStoryTitle
            color: AppTheme.dialogTitleColor
            font.pixelSize: AppTheme.dialogTitleSize
            font.weight: AppTheme.dialogTitleWeight
        }
        Flickable {
            objectName: "storyShareList"
            width: parent.width
            height: dialog.availableHeight - 52 - 12 - 40 - 12
            contentHeight: targets.height
            clip: true
            Column {
                id: targets
                width: parent.width
                GroupCaption { objectName: "storyShareGroupPerson"; text: AppStrings.shareGroupPerson }
                Repeater {
                    model: dialog.members
                    TargetRow { required property var modelData; target: modelData }
                }
                GroupCaption { objectName: "storyShareGroupRoom"; text: AppStrings.shareGroupRoom }
                Repeater {
                    model: dialog.rooms
                    TargetRow { required property var modelData; target: modelData }
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogTextButton {
                objectName: "storyShareCancel"
                text: AppStrings.cancel
                onClicked: dialog.close()
            }
            DialogFilledButton {
                objectName: "storyShareConfirm"
                text: AppStrings.shareConfirm
                onClicked: {
                    dialog.confirmed = true
                    dialog.close()
                }
            }
        }
    }
}
