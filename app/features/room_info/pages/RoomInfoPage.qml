import QtQuick
import QtQuick.Controls
import Marlowfen

// One room: its picture, name, chat setting, member visibility and member grid; its managers change them here.
Rectangle {
    id: page
    objectName: "roomInfoPage"
    color: AppTheme.pageBackground

    property string chatName: ""

    readonly property RoomInfoPageState state: roomState

    RoomInfoPageState {
        id: roomState
        chatName: page.chatName
        onToastRequested: message => AppToast.show(page, message)
        onNameRequested: (title, initial) => {
            nameDialog.title = title
            nameDialog.hint = initial
            nameDialog.initial = initial
            nameDialog.open()
        }
        onSettingRequested: (key, title, options, start) => settingDialog.openFor(key, title, options, start)
    }

    // The nearest page stack around the page.
    function close() {
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    readonly property color tint: roomState.centreRoom ? "#FFB74D" : "#81C784"

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            id: back
            objectName: "roomInfoBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "roomInfoTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * back.width - 16
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: roomState.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "roomInfoLoading"
            anchors.centerIn: parent
            running: roomState.loading
            visible: running
        }

        Column {
            objectName: "roomInfoError"
            visible: !roomState.loading && roomState.error !== ""
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 10
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: AppStrings.roomLoadFail
                color: AppTheme.titleMediumColor
                font.pixelSize: AppTheme.titleMediumSize
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: roomState.error
                color: "grey"
                font.pixelSize: AppTheme.bodySmallSize
            }
            Button {
                objectName: "roomInfoRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppStrings.retry
                highlighted: true
                onClicked: roomState.start()
            }
        }

        Text {
            objectName: "roomInfoNotFound"
            visible: !roomState.loading && roomState.error === "" && !roomState.hasRoom
            anchors.centerIn: parent
            text: AppStrings.roomNotFound
            color: AppTheme.bodyMediumColor
            font.pixelSize: AppTheme.bodyMediumSize
        }

        Flickable {
            id: list
            objectName: "roomInfoList"
            visible: !roomState.loading && roomState.error === "" && roomState.hasRoom
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            // Pulling past the top loads the room again.
            onDragEnded: if (contentY < -64) roomState.start()

            Column {
                id: content
                width: list.width

                Item { width: 1; height: 20 }

                Item {
                    objectName: "roomInfoPicture"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 60
                    height: 60

                    CachedAvatar {
                        id: picture
                        anchors.fill: parent
                        radius: 30
                        url: roomState.pictureUrl
                        // A stored picture that is not there yet (or failed) shows grey.
                        backgroundColor: roomState.pictureUrl === "" ? page.tint : "#9E9E9E"
                        placeholder: Component {
                            Item {
                                RoomIcon {
                                    anchors.centerIn: parent
                                    institution: roomState.centreRoom && roomState.pictureUrl === ""
                                }
                            }
                        }
                    }
                    TapHandler {
                        onTapped: roomState.tapPicture()
                    }
                }

                Item { width: 1; height: 20 }
                Rectangle { width: parent.width; height: 8; color: "#F2F2F2" }

                SettingRow {
                    objectName: "roomInfoNameRow"
                    label: AppStrings.roomName
                    value: roomState.nameText
                    onClicked: roomState.tapName()
                }
                SettingRow {
                    objectName: "roomInfoCloseChatRow"
                    label: AppStrings.closeChat
                    value: roomState.closeChatText
                    onClicked: roomState.tapCloseChat()
                }
                SettingRow {
                    objectName: "roomInfoHideMembersRow"
                    label: AppStrings.hideMembers
                    value: roomState.hideMembersText
                    onClicked: roomState.tapHideMembers()
                }
                Rectangle { width: parent.width; height: 1; color: AppTheme.divider }

                Column {
                    objectName: "roomInfoMembers"
                    visible: roomState.membersShown
                    width: parent.width
                    topPadding: 12
                    spacing: 8
                    Text {
                        leftPadding: 16
                        text: AppStrings.members
                        color: AppTheme.titleMediumColor
                        font.pixelSize: AppTheme.titleMediumSize
                        font.weight: AppTheme.titleMediumWeight
                    }
                    Text {
                        objectName: "roomInfoNoMembers"
                        visible: roomState.members.length === 0
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        topPadding: 12
                        text: AppStrings.noMembers
                        color: "grey"
                        font.pixelSize: AppTheme.bodyMediumSize
                    }
                    Grid {
                        id: grid
                        columns: 5
                        width: parent.width
                        Repeater {
                            model: roomState.members
                            delegate: Item {
                                id: cell
                                required property var modelData
                                objectName: "roomMember_" + modelData.username
                                width: grid.width / 5
                                height: 72
                                CachedAvatar {
                                    id: face
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    y: 6
                                    radius: 20
                                    url: cell.modelData.avatarUrl
                                    backgroundColor: page.tint
                                    placeholder: Component {
                                        Text {
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            text: cell.modelData.letter
                                            color: "white"
                                            font.pixelSize: 18
                                            font.weight: Font.Medium
                                        }
                                    }
                                }
                                Text {
                                    anchors.top: face.bottom
                                    anchors.topMargin: 4
                                    width: parent.width - 4
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    horizontalAlignment: Text.AlignHCenter
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    text: cell.modelData.label
                                    color: AppTheme.bodyMediumColor
                                    font.pixelSize: AppTheme.bodySmallSize
                                }
                                TapHandler {
                                    onTapped: roomState.tapMember(cell.modelData.username)
                                }
                            }
                        }
                    }
                }

                BusyIndicator {
                    objectName: "roomInfoSaving"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 28
                    running: roomState.saving
                    visible: running
                }
                Item { width: 1; height: 24 }
            }
        }
    }

    component SettingRow: ItemDelegate {
        id: row
        property string label
        property string value
        width: parent ? parent.width : 0
        height: 52
        leftPadding: 16
        rightPadding: 12
        background: Rectangle { color: row.down ? "#EEEEEE" : "white" }
        contentItem: Item {
            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                color: AppTheme.listText
                font.pixelSize: AppTheme.bodyMediumSize
            }
            Text {
                anchors.right: chevron.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width / 2
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                text: row.value
                color: "grey"
                font.pixelSize: AppTheme.bodyMediumSize
            }
            Text {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "›"
                color: "#BDBDBD"
                font.pixelSize: 22
            }
        }
    }

    // A group of people, or an institution with columns: drawn in white.
    component RoomIcon: Item {
        property bool institution: false
        width: 30
        height: 26
        Item {
            visible: !parent.institution
            anchors.fill: parent
            Rectangle { x: 3; y: 4; width: 9; height: 9; radius: 4.5; color: "white" }
            Rectangle { x: 18; y: 4; width: 9; height: 9; radius: 4.5; color: "white" }
            Rectangle { x: 0; y: 15; width: 14; height: 9; radius: 4; color: "white" }
            Rectangle { x: 16; y: 15; width: 14; height: 9; radius: 4; color: "white" }
        }
        Item {
            visible: parent.institution
            anchors.fill: parent
            Rectangle { x: 1; y: 2; width: 28; height: 5; color: "white" }
            Rectangle { x: 4; y: 9; width: 4; height: 11; color: "white" }
            Rectangle { x: 13; y: 9; width: 4; height: 11; color: "white" }
            Rectangle { x: 22; y: 9; width: 4; height: 11; color: "white" }
            Rectangle { x: 1; y: 22; width: 28; height: 4; color: "white" }
        }
    }

    TextInputDialog {
        id: nameDialog
        objectName: "roomNameDialog"
        confirmLabel: AppStrings.confirm
        onFinished: result => {
            if (result !== null)
                roomState.answerName(result)
        }
    }

    Popup {
        id: settingDialog
        objectName: "roomSettingDialog"
        property string key
        property string title
        property var options: []
        property bool confirmed: false

        function openFor(key, title, options, start) {
            settingDialog.key = key
            settingDialog.title = title
            settingDialog.options = options
            choice.currentIndex = start
            settingDialog.open()
        }

        modal: true
        dim: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 48, 360)
        padding: 20
        onOpened: confirmed = false
        onClosed: if (confirmed) roomState.answerSetting(key, choice.currentIndex)
        background: Rectangle { color: AppTheme.dialogBackground; radius: 12 }

        Column {
            width: parent.width
            spacing: 16
            Text {
                text: settingDialog.title
                color: AppTheme.dialogTitleColor
                font.pixelSize: AppTheme.dialogTitleSize
                font.weight: AppTheme.dialogTitleWeight
            }
            ComboBox {
                id: choice
                objectName: "roomSettingChoice"
                width: parent.width
                model: settingDialog.options
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "roomSettingCancel"
                    flat: true
                    text: AppStrings.cancel
                    onClicked: settingDialog.close()
                }
                Button {
                    objectName: "roomSettingOk"
                    flat: true
                    text: AppStrings.confirm
                    onClicked: {
                        settingDialog.confirmed = true
                        settingDialog.close()
                    }
                }
            }
        }
    }
}
