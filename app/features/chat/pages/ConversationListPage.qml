import QtQuick
import QtQuick.Controls
import Marlowfen

// The communication tab: the connection strip and one row per conversation, newest first. Standalone a row opens
// the chat page through the router; embedded (the desktop list pane) it reports the row through `open`.
Rectangle {
    id: page
    objectName: "conversationListPage"

    property bool embedded: false
    readonly property ConversationListPageState state: listState
    // Embedded: the page reports the opened conversation instead of navigating itself.
    signal open(var conversation)

    color: AppTheme.pageBackground

    ConversationListPageState {
        id: listState
        onToast: text => AppToast.show(page, text)
    }
    Component.onCompleted: Qt.callLater(listState.firstFrame)

    function openContacts() {
        PageNavigation.pushFullScreenPage(page, "ContactListPage")
    }

    component ContactsButton: Item {
        id: button
        property real size: 24
        objectName: "conversationContacts"
        width: size + 16
        height: size + 16
        ToolTip.text: listState.contactsTooltip
        ToolTip.visible: contactsArea.containsMouse
        // An address-book glyph: a card with a head and shoulders.
        Rectangle {
            anchors.centerIn: parent
            width: button.size
            height: button.size
            radius: 3
            color: "transparent"
            border.color: page.embedded ? "#424242" : AppTheme.appBarForeground
            border.width: 2
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height * 0.2
                width: parent.width * 0.3
                height: width
                radius: width / 2
                color: page.embedded ? "#424242" : AppTheme.appBarForeground
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height * 0.56
                width: parent.width * 0.55
                height: parent.height * 0.24
                radius: height / 2
                color: page.embedded ? "#424242" : AppTheme.appBarForeground
            }
        }
        MouseArea {
            id: contactsArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: page.openContacts()
        }
    }

    component Person: Item {
        id: person
        property color tint: "#64B5F6"
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.05
            width: parent.width * 0.45
            height: width
            radius: width / 2
            color: person.tint
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: parent.width * 0.85
            height: parent.height * 0.4
            radius: height / 2
            color: person.tint
        }
    }

    Column {
        id: top
        width: parent.width

        Rectangle {
            objectName: "conversationAppBar"
            visible: !page.embedded
            width: parent.width
            height: visible ? 52 : 0
            color: AppTheme.appBarBackground
            Text {
                anchors.centerIn: parent
                text: listState.title
                color: AppTheme.appBarForeground
                font.pixelSize: AppTheme.appBarTitleSize
                font.weight: AppTheme.appBarTitleWeight
            }
            ContactsButton {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Item {
            objectName: "conversationEmbeddedHeader"
            visible: page.embedded
            width: parent.width
            height: visible ? 44 : 0
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: listState.title
                font.pointSize: 15
                font.weight: Font.DemiBold
            }
            ContactsButton {
                size: 20
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Rectangle {
            visible: page.embedded
            width: parent.width
            height: visible ? 1 : 0
            color: AppTheme.divider
        }

        Rectangle {
            objectName: "conversationStatus"
            property string label: listState.statusText
            visible: listState.statusShown
            width: parent.width
            height: visible ? 36 : 0
            color: listState.statusBackground
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 5
                    color: listState.statusColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: listState.statusText
                    font.pointSize: 13
                }
            }
        }
    }

    Column {
        objectName: "conversationEmpty"
        visible: listState.empty
        anchors.centerIn: list
        width: list.width - 32
        spacing: 0
        // An outlined speech bubble.
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 48
            radius: 12
            color: "transparent"
            border.color: "#D0D0D0"
            border.width: 4
        }
        Item { width: 1; height: 12 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: listState.emptyTitle
            color: "grey"
            font.pointSize: 16
        }
        Item { width: 1; height: 4 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: listState.emptyHint
            color: "#9E9E9E"
            font.pointSize: 12
        }
    }

    ListView {
        id: list
        objectName: "conversationList"
        visible: !listState.empty
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: listState.rows

        delegate: Rectangle {
            id: tile
            required property int index
            required property string chatName
            required property string title
            required property string avatarUrl
            required property string preview
            required property string timeText
            required property int unread
            required property bool roomMessage
            required property string senderAvatarUrl

            objectName: "conversationRow_" + chatName
            width: ListView.view.width
            height: 72
            color: "white"

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    listState.tap(tile.chatName, tile.title, page.embedded)
                    if (page.embedded)
                        page.open({"chatName": tile.chatName, "title": tile.title})
                }
                onPressAndHold: listState.askDelete(tile.chatName, tile.title)
            }

            Item {
                id: avatar
                objectName: "conversationAvatar_" + tile.chatName
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 48
                Rectangle {
                    anchors.fill: parent
                    radius: 24
                    visible: tile.avatarUrl === ""
                    color: "#E3F2FD"
                    Person {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                    }
                }
                CachedAvatar {
                    visible: tile.avatarUrl !== ""
                    url: tile.avatarUrl
                    radius: 24
                    backgroundColor: "#E3F2FD"
                    placeholder: Component {
                        Person {
                            width: 28
                            height: 28
                            x: 10
                            y: 10
                        }
                    }
                }
            }

            Text {
                id: titleText
                objectName: "conversationTitle_" + tile.chatName
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: time.left
                anchors.rightMargin: 8
                y: 14
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pointSize: 16
                font.bold: true
            }
            Text {
                id: time
                objectName: "conversationTime_" + tile.chatName
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: titleText.verticalCenter
                text: tile.timeText
                color: "#9E9E9E"
                font.pointSize: 11
            }

            Row {
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 42
                spacing: 6
                Item {
                    objectName: "conversationSender_" + tile.chatName
                    visible: tile.roomMessage
                    width: 20
                    height: 20
                    CachedAvatar {
                        visible: tile.senderAvatarUrl !== ""
                        url: tile.senderAvatarUrl
                        radius: 10
                        placeholder: Component { Item {} }
                    }
                }
                Text {
                    objectName: "conversationPreview_" + tile.chatName
                    width: parent.width - (tile.roomMessage ? 26 : 0) - (pill.visible ? pill.width + 6 : 0)
                    text: tile.preview
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pointSize: 14
                    font.weight: tile.unread > 0 ? Font.DemiBold : Font.Normal
                    color: tile.unread > 0 ? "#212121" : "#B4B4B4"
                }
                Rectangle {
                    id: pill
                    objectName: "conversationPill_" + tile.chatName
                    property string count: tile.unread > 0 ? String(tile.unread) : ""
                    visible: tile.unread > 0
                    width: Math.max(18, pillText.implicitWidth + 10)
                    height: 18
                    radius: 10
                    color: "#F44336"
                    Text {
                        id: pillText
                        anchors.centerIn: parent
                        text: pill.count
                        color: "white"
                        font.pointSize: 11
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.leftMargin: 72
                anchors.right: parent.right
                height: 1
                color: AppTheme.divider
            }
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "conversationDeleteDialog"
        modal: true
        visible: listState.confirming !== ""
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 48, 360)
        title: listState.confirmTitle
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        text: listState.confirmText
        cancelText: listState.cancelText
        okText: listState.deleteText
        titleObjectName: "conversationDeleteTitle"
        textObjectName: "conversationDeleteText"
        cancelObjectName: "conversationDeleteCancel"
        okObjectName: "conversationDeleteConfirm"

        property bool answered: false
        onOpened: answered = false
        onClosed: {
            if (!answered)
                listState.answerDelete(false)
        }
        onCancelClicked: {
            confirm.answered = true
            listState.answerDelete(false)
        }
        onOkClicked: {
            confirm.answered = true
            listState.answerDelete(true)
        }
    }
}
