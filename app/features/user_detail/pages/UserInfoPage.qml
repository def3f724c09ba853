import QtQuick
import QtQuick.Controls
import Marlowfen

// Another member: avatar and score, self-descriptions, the profile table and the sections their permissions show;
// chat, report and block from here.
Rectangle {
    id: page
    objectName: "userInfoPage"
    color: "#F5F5F5"

    property string username: ""
    property var chatName: undefined

    readonly property UserInfoPageState state: memberState
    readonly property bool wide: memberState.desktopWide(Window.window ? Window.window.width : width)

    UserInfoPageState {
        id: memberState
        username: page.username
        chatName: page.chatName === undefined || page.chatName === null ? "" : page.chatName
        onToastRequested: message => AppToast.show(page, message)
        onConfirmRequested: (title, text) => {
            confirm.title = title
            confirm.text = text
            confirm.open()
        }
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

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            id: back
            objectName: "userInfoBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "userInfoTitle"
            anchors.left: back.right
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: memberState.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            AppBarButton {
                objectName: "userInfoChat"
                ToolTip.text: AppStrings.chat
                ToolTip.visible: hovered
                onClicked: memberState.openChat()
                contentItem: Item {
                    implicitWidth: 24
                    implicitHeight: 24
                    // A chat bubble outline, grey when chat is not allowed.
                    Rectangle {
                        x: 2; y: 3; width: 20; height: 14; radius: 5
                        color: "transparent"
                        border.width: 2
                        border.color: memberState.canChat ? AppTheme.appBarForeground : "#B0B0B0"
                    }
                    Rectangle {
                        x: 6; y: 16; width: 6; height: 6; rotation: 45
                        color: memberState.canChat ? AppTheme.appBarForeground : "#B0B0B0"
                    }
                }
            }
            AppBarButton {
                id: menuButton
                objectName: "userInfoMenu"
                visible: !page.wide
                text: "☰"
                font.pixelSize: 20
                ToolTip.text: AppStrings.plateNav
                ToolTip.visible: hovered
                onClicked: sectionMenu.open()
                Menu {
                    id: sectionMenu
                    objectName: "userInfoSectionMenu"
                    y: menuButton.height
                    Repeater {
                        model: memberState.sections
                        MenuItem {
                            required property var modelData
                            objectName: "userInfoMenu_" + modelData.key
                            height: 48
                            enabled: modelData.enabled
                            icon.source: modelData.icon
                            icon.width: 22
                            icon.height: 22
                            icon.color: "transparent"
                            text: modelData.label
                            onTriggered: memberState.openSection(modelData.key)
                        }
                    }
                }
            }
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "userInfoLoading"
            anchors.centerIn: parent
            running: memberState.loading
            visible: running
        }

        Column {
            objectName: "userInfoError"
            visible: !memberState.loading && memberState.error !== ""
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 10
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: AppStrings.profileLoadFail
                color: AppTheme.titleMediumColor
                font.pixelSize: AppTheme.titleMediumSize
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: memberState.error
                color: "grey"
                font.pixelSize: 12
            }
            Button {
                objectName: "userInfoRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppStrings.retry
                highlighted: true
                onClicked: memberState.start()
            }
        }

        Flickable {
            id: list
            objectName: "userInfoList"
            visible: !memberState.loading && memberState.error === ""
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            onDragEnded: if (contentY < -64) memberState.start()

            Column {
                id: content
                width: list.width

                Rectangle {
                    width: parent.width
                    height: 150
                    color: "white"
                    CachedAvatar {
                        objectName: "userInfoAvatar"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        radius: 50
                        url: memberState.avatarUrl
                        backgroundColor: "#BDBDBD"
                    }
                    Text {
                        objectName: "userInfoScore"
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 10
                        text: memberState.scoreText
                        font.pixelSize: 14
                        color: AppTheme.listText
                    }
                }

                // The sections as tiles, on a wide desktop window.
                Rectangle {
                    objectName: "userInfoSectionGrid"
                    visible: page.wide
                    width: parent.width
                    height: visible ? tiles.height + 16 : 0
                    color: "white"
                    Flow {
                        id: tiles
                        x: 8
                        y: 8
                        width: parent.width - 16
                        spacing: 2
                        Repeater {
                            model: memberState.sections
                            Item {
                                id: tile
                                required property var modelData
                                objectName: "userInfoTile_" + tile.modelData.key
                                width: 84
                                height: 54
                                Image {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 26
                                    height: 26
                                    source: tile.modelData.icon
                                    opacity: tile.modelData.enabled ? 1 : 0.35
                                }
                                Text {
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    elide: Text.ElideRight
                                    text: tile.modelData.label
                                    font.pixelSize: 12
                                    color: tile.modelData.enabled ? AppTheme.listText : "#BDBDBD"
                                }
                                TapHandler {
                                    enabled: tile.modelData.enabled
                                    onTapped: memberState.openSection(tile.modelData.key)
                                }
                            }
                        }
                    }
                }

                Repeater {
                    model: memberState.textBlocks
                    Column {
                        id: block
                        required property var modelData
                        width: content.width
                        padding: 16
                        spacing: 6
                        Text {
                            text: block.modelData.title
                            font.pixelSize: 15
                            font.bold: true
                            color: AppTheme.listText
                        }
                        Text {
                            width: content.width - 32
                            wrapMode: Text.Wrap
                            text: block.modelData.text
                            font.pixelSize: 14
                            color: "#555555"
                        }
                    }
                }

                Rectangle { width: parent.width; height: 1; color: AppTheme.divider }

                Column {
                    objectName: "userInfoTable"
                    visible: memberState.canSeeInfo
                    width: parent.width
                    Repeater {
                        model: memberState.rows
                        Item {
                            id: entry
                            required property var modelData
                            required property int index
                            objectName: "userInfoRow_" + index
                            width: content.width
                            height: 40
                            Text {
                                x: 16
                                width: 90
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                text: entry.modelData.label
                                color: "grey"
                                font.pixelSize: 14
                            }
                            Text {
                                objectName: "userInfoValue_" + entry.index
                                x: 112
                                width: parent.width - 128
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideRight
                                text: entry.modelData.value
                                color: AppTheme.listText
                                font.pixelSize: 14
                            }
                            Rectangle {
                                anchors.bottom: parent.bottom
                                x: 16
                                width: parent.width - 32
                                height: 1
                                color: "#EEEEEE"
                            }
                        }
                    }
                }
                Text {
                    objectName: "userInfoNoProfile"
                    visible: !memberState.canSeeInfo
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    topPadding: 24
                    bottomPadding: 24
                    text: AppStrings.noProfilePermission
                    color: "grey"
                    font.pixelSize: 14
                }

                Row {
                    x: 16
                    spacing: 12
                    topPadding: 12
                    bottomPadding: 24
                    readonly property real half: (content.width - 32 - 12) / 2
                    Button {
                        objectName: "userInfoReport"
                        width: parent.half
                        flat: true
                        text: "⚑ " + AppStrings.report
                        palette.buttonText: "#D32F2F"
                        background: Rectangle { radius: 6; color: "transparent"; border.color: "#D32F2F"; border.width: 1 }
                        onClicked: reportDialog.open()
                    }
                    Button {
                        objectName: "userInfoBlock"
                        width: parent.half
                        flat: true
                        text: memberState.blocked ? "✓ " + AppStrings.unblockUser : "⊘ " + AppStrings.blockUser
                        background: Rectangle { radius: 6; color: "transparent"; border.color: "#9E9E9E"; border.width: 1 }
                        onClicked: memberState.askToggleBlock()
                    }
                }
            }
        }
    }

    ReportReasonDialog {
        id: reportDialog
        onFinished: reason => {
            if (reason !== null)
                memberState.report(reason)
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "userInfoBlockDialog"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 48, 360)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // Escape reaches a popup only while it has the focus.
        focus: true
        property bool answered: false
        onOpened: answered = false
        onClosed: if (!answered) memberState.answerToggleBlock(false)
        titleObjectName: "userInfoBlockTitle"
        textObjectName: "userInfoBlockText"
        cancelObjectName: "userInfoBlockCancel"
        okObjectName: "userInfoBlockConfirm"
        onCancelClicked: {
            confirm.answered = true
            memberState.answerToggleBlock(false)
            confirm.close()
        }
        onOkClicked: {
            confirm.answered = true
            memberState.answerToggleBlock(true)
            confirm.close()
        }
    }
}
