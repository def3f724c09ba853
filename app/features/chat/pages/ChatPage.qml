import QtQuick
import QtQuick.Controls
import Marlowfen

// One conversation: the header, the newest stored messages with the jump-to-latest arrow, and below them the
// place of the panels and the input bar. Embedded in the desktop chat pane it has no back button.
Rectangle {
    id: page
    objectName: "chatPage"

    property string chatName: ""
    property string title: ""
    property bool embedded: false
    readonly property ChatPageState state: pageState

    color: AppTheme.pageBackground

    ChatPageState {
        id: pageState
        chatName: page.chatName
        title: page.title
        onScrollToEnd: Qt.callLater(list.jumpToEnd)
        onOpenPage: (name, properties) => PageNavigation.openPanePage(page, name, properties)
        onOpenFullScreenPage: (name, properties) => PageNavigation.pushFullScreenPage(page, name, properties)
        onToast: text => AppToast.show(page, text)
        onMediaChoiceRequested: mediaChoice.open()
        onLectureDialogRequested: lectureLoader.active = true
        onShareDialogRequested: (content, image, title) => {
            shareDialog.content = content
            shareDialog.image = image
            shareDialog.title = title
            shareDialog.open()
        }
        onHappyDialogRequested: rows => {
            happyDialog.rows = rows
            happyDialog.open()
        }
        onSaveDialogRequested: (messageId, title) => {
            saveDialog.messageId = messageId
            saveDialog.title = title
            saveDialog.open()
        }
        onReportDialogRequested: messageId => {
            reportDialog.messageId = messageId
            reportDialog.open()
        }
        onCopyMenuRequested: messageId => copyMenu.openFor(messageId)
    }

    Rectangle {
        id: bar
        objectName: "chatHeader"
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground

        AppBarButton {
            id: back
            objectName: "chatBack"
            visible: !page.embedded
            width: visible ? 44 : 0
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: pageState.goBack()
        }

        Row {
            anchors.left: back.right
            anchors.leftMargin: page.embedded ? 16 : 4
            anchors.right: detail.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            CachedAvatar {
                objectName: "chatRoomAvatar"
                visible: pageState.isRoom && pageState.peerAvatarUrl !== ""
                anchors.verticalCenter: parent.verticalCenter
                url: visible ? pageState.peerAvatarUrl : ""
                radius: 16
            }
            Text {
                objectName: "chatTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (pageState.isRoom && pageState.peerAvatarUrl !== "" ? 40 : 0)
                text: pageState.shownTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppTheme.appBarForeground
                font.pixelSize: AppTheme.appBarTitleSize
                font.weight: AppTheme.appBarTitleWeight
            }
        }

        // The room's or the member's detail: grey while the member may not see the peer.
        Item {
            id: detail
            objectName: "chatDetail"
            property bool inColour: pageState.detailInColour
            width: 44
            height: 44
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            ToolTip.text: pageState.detailTooltip
            ToolTip.visible: detailArea.containsMouse
            Item {
                anchors.centerIn: parent
                width: 24
                height: 24
                opacity: detail.inColour ? 1 : 0.45
                Rectangle {
                    x: pageState.isRoom ? 2 : 7
                    y: 2
                    width: 10
                    height: 10
                    radius: 5
                    color: detail.inColour ? "#FFC107" : "#BDBDBD"
                }
                Rectangle {
                    visible: pageState.isRoom
                    x: 12
                    y: 2
                    width: 10
                    height: 10
                    radius: 5
                    color: detail.inColour ? "#FFC107" : "#BDBDBD"
                }
                Rectangle {
                    x: 2
                    y: 13
                    width: 20
                    height: 9
                    radius: 4
                    color: detail.inColour ? "#FFC107" : "#BDBDBD"
                }
            }
            MouseArea {
                id: detailArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: pageState.openDetail()
            }
        }
    }

    Item {
        id: messageArea
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomSlot.top

        Text {
            objectName: "chatEmpty"
            visible: pageState.empty
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: pageState.emptyText
            color: "grey"
        }

        ListView {
            id: list
            objectName: "chatMessageList"
            visible: !pageState.empty
            anchors.fill: parent
            clip: true
            leftMargin: 12
            rightMargin: 12
            topMargin: 8
            bottomMargin: 8
            model: pageState.messages
            // Rows are built lazily; a few screens of them stay ready for smooth scrolling.
            cacheBuffer: 800

            function atEnd() {
                return contentY + height >= originY + contentHeight + bottomMargin - 40
            }
            function jumpToEnd() {
                positionViewAtEnd()
                pageState.setAtBottom(true)
            }
            onContentYChanged: pageState.setAtBottom(atEnd())

            delegate: MessageBubble {
                windowWidth: page.Window.width
                retryText: pageState.retryText
                onRetryTapped: id => pageState.retry(id)
                onAvatarTapped: id => pageState.onAvatarTap(id)
                onImageTapped: id => pageState.openImagePreview(id)
                onVideoTapped: id => pageState.openVideoPreview(id)
                onLongPressed: (id, x, y, w, h) => {
                    copyMenu.bubble = page.mapFromItem(null, x, y)
                    copyMenu.bubbleSize = Qt.size(w, h)
                    pageState.onMessageLongPress(id)
                }
            }
        }

        Rectangle {
            id: arrow
            objectName: "chatJumpArrow"
            visible: pageState.arrowShown
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            width: 42
            height: 42
            radius: 21
            color: "white"
            border.color: "#1F000000"
            Text {
                anchors.centerIn: parent
                text: "↓"
                color: "#2196F3"
                font.pixelSize: 22
                font.bold: true
            }
            Rectangle {
                objectName: "chatJumpBadge"
                property string count: pageState.newBadge
                visible: count !== ""
                x: parent.width - width / 2 - 4 + 4
                y: -4
                width: Math.max(18, badgeText.implicitWidth + 8)
                height: 18
                radius: 9
                color: "#F44336"
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: parent.count
                    color: "white"
                    font.pointSize: 10
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    list.positionViewAtEnd()
                    pageState.jumpToLatest()
                }
            }
        }
    }

    // The panel under the list (made anew each time it opens), then the input bar.
    Column {
        id: bottomSlot
        objectName: "chatBottomSlot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Loader {
            width: parent.width
            active: pageState.panel === 1
            visible: active
            sourceComponent: ExpressionPanel {
                pages: pageState.input.expressionPages
                onInsert: token => pageState.onEmojiInsert(token)
                onDeleteTapped: pageState.onEmojiDelete()
            }
        }
        Loader {
            width: parent.width
            active: pageState.panel === 2
            visible: active
            sourceComponent: MorePanel {
                lecture: pageState.canLecture
                onItemTapped: itemId => pageState.onMoreItemTap(itemId)
            }
        }
        ChatInputBar {
            width: parent.width
            visible: pageState.showInputBar
            height: visible ? implicitBarHeight : 0
            chat: pageState
        }
    }

    // The page's centred tip: one at a time, 96 px above the keyboard, over the page (in the desktop pane, over
    // the pane only).
    Item {
        objectName: "chatTip"
        property string text: pageState.tipText
        visible: text !== ""
        z: 10
        width: parent.width
        height: tipBox.height
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96 + Qt.inputMethod.keyboardRectangle.height
        Rectangle {
            id: tipBox
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(tipText.implicitWidth, parent.width - 64) + 32
            height: tipText.height + 20
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.75)
            Text {
                id: tipText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, page.width - 64)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: pageState.tipText
                textFormat: Text.PlainText
                color: "white"
                font.pointSize: 14
            }
        }
    }

    // The dialogs centre on the page and take their size from it, as the tip does: in the desktop pane, on the pane.
    // Each takes the focus while open, so Escape closes it.
    MediaChoiceDialog {
        id: mediaChoice
        onFinished: choice => pageState.answerMediaChoice(choice)
    }
    ShareCardDialog {
        id: shareDialog
        onFinished: share => pageState.answerShareDialog(share)
    }
    HappyShareDialog {
        id: happyDialog
        onFinished: share => pageState.answerHappyDialog(share)
    }
    SaveMediaDialog {
        id: saveDialog
        onFinished: (messageId, answer) => pageState.answerSaveDialog(messageId, answer)
    }
    ReportReasonDialog {
        id: reportDialog
        property string messageId: ""
        anchors.centerIn: parent
        focus: true
        onFinished: reason => pageState.answerReportDialog(messageId, reason)
    }
    // Made for each showing, so the dialog starts afresh.
    Loader {
        id: lectureLoader
        active: false
        sourceComponent: LectureDialog {
            parent: page
            Component.onCompleted: open()
            onFinished: result => {
                pageState.answerLectureDialog(result)
                Qt.callLater(() => lectureLoader.active = false)
            }
        }
    }

    // The copy menu of a text bubble: over the whole page (its own overlay, also inside the desktop pane); a tap
    // outside the menu closes it.
    Item {
        id: copyMenu
        objectName: "copyMenuLayer"
        anchors.fill: parent
        z: 20
        visible: messageId !== ""
        property string messageId: ""
        property point bubble: Qt.point(0, 0)
        property size bubbleSize: Qt.size(0, 0)
        property var place: ({})
        function openFor(id) {
            // The labels' own widths, without their 12 px on each side.
            place = pageState.copyMenuPlace(Qt.rect(bubble.x, bubble.y, bubbleSize.width, bubbleSize.height),
                                            Qt.size(width, height), copyLabel.implicitWidth - 24,
                                            reportLabel.implicitWidth - 24, copyLabel.implicitHeight)
            messageId = id
        }
        function close() { messageId = "" }
        MouseArea {
            anchors.fill: parent
            onClicked: copyMenu.close()
        }
        CopyBubble {
            objectName: "copyMenu"
            x: copyMenu.place.left || 0
            y: copyMenu.place.top || 0
            width: copyMenu.place.width || 0
            height: copyMenu.place.height || 0
            arrowDown: copyMenu.place.arrowDown === true
            arrowX: copyMenu.place.arrowX || 0
            // Taps on the menu itself stay here.
            MouseArea { anchors.fill: parent }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                y: (parent.height - 8 - height) / 2 + (parent.arrowDown ? 0 : 8)
                Text {
                    id: copyLabel
                    objectName: "copyMenuCopy"
                    leftPadding: 12
                    rightPadding: 12
                    text: AppStrings.copyMsg
                    color: "white"
                    font.pointSize: 13
                    TapHandler {
                        onTapped: {
                            const id = copyMenu.messageId
                            copyMenu.close()
                            pageState.copyText(id)
                        }
                    }
                }
                Rectangle {
                    width: 1
                    height: copyLabel.implicitHeight
                    color: Qt.rgba(1, 1, 1, 0.24)
                }
                Text {
                    id: reportLabel
                    objectName: "copyMenuReport"
                    leftPadding: 12
                    rightPadding: 12
                    text: AppStrings.report
                    color: "white"
                    font.pointSize: 13
                    TapHandler {
                        onTapped: {
                            const id = copyMenu.messageId
                            copyMenu.close()
                            pageState.showReportDialog(id)
                        }
                    }
                }
            }
        }
    }
}
