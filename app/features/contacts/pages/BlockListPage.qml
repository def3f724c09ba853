import QtQuick
import QtQuick.Controls
import Marlowfen

// The blocked members, oldest block first: a row opens the member, its pill asks to unblock.
Rectangle {
    id: page
    objectName: "blockListPage"
    color: AppTheme.pageBackground

    readonly property BlockListPageState state: BlockListPageState {}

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
            objectName: "blockListBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "blockListTitle"
            anchors.centerIn: parent
            text: page.state.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Text {
        objectName: "blockListEmpty"
        visible: page.state.empty
        anchors.centerIn: parent
        text: page.state.emptyText
        color: "grey"
        font.pointSize: 15
    }

    ListView {
        id: list
        objectName: "blockList"
        visible: !page.state.empty
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: page.state.rows
        header: Item { height: 10 }
        footer: Item { height: 20 }

        delegate: Rectangle {
            id: row
            required property int index
            required property string username
            required property string displayName
            required property string avatarUrl
            required property string letter

            objectName: "blockRow_" + username
            width: ListView.view.width
            height: 56
            color: "white"

            MouseArea {
                objectName: "blockRowOpen_" + row.username
                anchors.fill: parent
                onClicked: PageNavigation.pushFullScreenPage(page, "UserInfoPage", {"username": row.username})
            }

            Item {
                id: avatarSlot
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40

                Rectangle {
                    objectName: "blockLetter_" + row.username
                    visible: row.avatarUrl === ""
                    anchors.fill: parent
                    radius: 20
                    color: "#E0E0E0"
                    Text {
                        anchors.centerIn: parent
                        text: row.letter
                        color: "grey"
                        font.pointSize: 16
                    }
                }
                CachedAvatar {
                    objectName: "blockAvatar_" + row.username
                    visible: row.avatarUrl !== ""
                    url: row.avatarUrl
                    radius: 20
                }
            }

            Text {
                objectName: "blockName_" + row.username
                anchors.left: avatarSlot.right
                anchors.leftMargin: 12
                anchors.right: pill.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: row.displayName
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pointSize: 15
            }

            Rectangle {
                id: pill
                objectName: "blockUnblock_" + row.username
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: pillText.implicitWidth + 28
                height: pillText.implicitHeight + 12
                radius: 16
                color: "transparent"
                border.color: "red"
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: page.state.unblockText
                    color: "red"
                    font.pointSize: 13
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.state.askUnblock(row.username)
                }
            }

            HairlineRule {
                visible: row.index < list.count - 1
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                color: "#E5E5E5"
            }
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "unblockDialog"
        modal: true
        visible: page.state.confirming !== ""
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 48, 360)
        title: page.state.confirmTitle
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        text: page.state.confirmText
        cancelText: page.state.cancelText
        okText: page.state.okText
        titleObjectName: "unblockTitle"
        textObjectName: "unblockText"
        cancelObjectName: "unblockCancel"
        okObjectName: "unblockConfirm"

        property bool answered: false
        onOpened: answered = false
        onClosed: {
            if (!answered)
                page.state.answerUnblock(false)
        }
        onCancelClicked: {
            confirm.answered = true
            page.state.answerUnblock(false)
        }
        onOkClicked: {
            confirm.answered = true
            page.state.answerUnblock(true)
        }
    }

    Rectangle {
        objectName: "blockListSnackBar"
        visible: page.state.snackBarText !== ""
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        color: "#323232"
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: page.state.snackBarText
            color: "white"
        }
    }
}
