import QtQuick
import QtQuick.Controls
import Marlowfen

// One member's story notes as a timeline of cards: the own list adds, edits, inserts, deletes, shares and retries
// queued stories; another member's list offers the plate menu. Both search by date or content.
Rectangle {
    id: page
    objectName: "storyListPage"
    color: AppTheme.pageBackground

    property string username: ""
    property var pos: 0
    property bool embedded: false
    // The dialogs, for the view tests.
    readonly property alias deleteDialog: deleteDialog
    readonly property alias shareDialog: shareDialog

    readonly property StoryListPageState state: listState
    readonly property StoryController story: listState.controller
    readonly property bool listShown: listState.listShown

    StoryListPageState {
        id: listState
        username: page.username
        pos: Number(page.pos) || 0
        onToastRequested: message => AppToast.show(page, message)
        onRevealRequested: row => timeline.reveal(row)
        onShareDialogRequested: (members, rooms) => {
            shareDialog.members = members
            shareDialog.rooms = rooms
            shareDialog.open()
        }
    }

    Component.onCompleted: Qt.callLater(() => {
        listState.firstFrame()
        if (listState.pos > 0)
            Qt.callLater(page.jumpToPos)
    })
    function jumpToPos() {
        const offset = listState.jumpOffset(page.listShown)
        if (offset >= 0)
            timeline.contentY = timeline.originY + Math.min(offset, Math.max(0, timeline.contentHeight - timeline.height))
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
            objectName: "storyListBack"
            visible: !page.embedded
            width: visible ? 44 : 0
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "storyListTitle"
            anchors.left: back.right
            anchors.leftMargin: page.embedded ? 16 : 4
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: listState.title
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
                objectName: "storyListSearch"
                text: "\uD83D\uDD0D"
                font.pixelSize: 18
                ToolTip.text: AppStrings.search
                ToolTip.visible: hovered
                onClicked: searchChoice.open()
            }
            AppBarButton {
                id: menuButton
                objectName: "storyListMenu"
                visible: !listState.isMine
                text: "☰"
                font.pixelSize: 20
                ToolTip.text: AppStrings.menu
                ToolTip.visible: hovered
                onClicked: plateMenu.open()
                Menu {
                    id: plateMenu
                    objectName: "storyListPlateMenu"
                    y: menuButton.height
                    Repeater {
                        model: listState.plateEntries
                        MenuItem {
                            required property var modelData
                            objectName: "storyListMenu_" + modelData.key
                            height: 48
                            enabled: modelData.enabled
                            icon.source: modelData.icon
                            icon.width: 22
                            icon.height: 22
                            icon.color: "transparent"
                            text: modelData.label
                            onTriggered: listState.choosePlate(modelData.key)
                        }
                    }
                }
            }
            AppBarButton {
                objectName: "storyListAdd"
                visible: listState.isMine
                text: "+"
                font.pixelSize: 24
                ToolTip.text: AppStrings.add
                ToolTip.visible: hovered
                onClicked: listState.openEditor(page, "new", -1)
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
            objectName: "storyListLoading"
            anchors.centerIn: parent
            running: visible
            visible: listState.phase === "loading"
        }
        Text {
            objectName: "storyListError"
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: listState.phase === "error"
            text: page.story && page.story.error !== "" ? page.story.error : AppStrings.loadFailed
            color: AppTheme.bodyMediumColor
            font.pixelSize: AppTheme.bodyMediumSize
        }

        Column {
            anchors.fill: parent
            visible: listState.phase === "ready"
            OfflineBanner {
                id: banner
                visible: page.story !== null && page.story.isOffline
            }
            Item {
                width: parent.width
                height: parent.height - (banner.visible ? banner.height : 0)
                Text {
                    objectName: "storyListEmpty"
                    anchors.centerIn: parent
                    visible: !page.listShown
                    text: AppStrings.noStory
                    color: "#9E9E9E"
                    font.pixelSize: AppTheme.bodyMediumSize
                }
                ListView {
                    id: timeline
                    objectName: "storyTimeline"
                    anchors.fill: parent
                    visible: page.listShown
                    clip: true
                    model: page.story ? page.story.stories : null
                    cacheBuffer: 400
                    reuseItems: true
                    ScrollBar.vertical: ScrollBar {}
                    header: storyHeader
                    delegate: storyCard
                    footer: Item { width: 1; height: 16 }

                    // The found card's top edge to a tenth of the visible height, over 300 ms; cards on the way
                    // are built as they pass, so the end is put right once the list stands still.
                    function reveal(row) {
                        const from = contentY
                        positionViewAtIndex(row, ListView.Beginning)
                        const target = Math.max(originY, Math.min(contentY - height / 10,
                                                                  originY + contentHeight - height))
                        contentY = from
                        revealRow = row
                        revealAnimation.to = target
                        revealAnimation.restart()
                    }
                    property int revealRow: -1
                    function settleReveal() {
                        if (revealRow < 0)
                            return
                        positionViewAtIndex(revealRow, ListView.Beginning)
                        contentY = Math.max(originY, Math.min(contentY - height / 10, originY + contentHeight - height))
                        revealRow = -1
                    }
                    NumberAnimation {
                        id: revealAnimation
                        target: timeline
                        property: "contentY"
                        duration: 300
                        onFinished: timeline.settleReveal()
                    }
                }
            }
        }
    }

    Component {
        id: storyHeader
        Rectangle {
            objectName: "storyListHeader"
            width: ListView.view ? ListView.view.width : 0
            height: 160
            color: AppTheme.primary
            Rectangle {
                id: avatarCircle
                anchors.horizontalCenter: parent.horizontalCenter
                y: 20
                width: 80
                height: 80
                radius: 40
                color: "white"
                CachedAvatar {
                    objectName: "storyListHeaderAvatar"
                    anchors.fill: parent
                    radius: 40
                    url: listState.headerAvatarUrl
                    backgroundColor: "white"
                    placeholder: Component {
                        Text {
                            objectName: "storyListHeaderInitial"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: listState.headerInitial
                            color: "#9E9E9E"
                            font.pixelSize: 34
                        }
                    }
                }
            }
            Text {
                objectName: "storyListHeaderName"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: avatarCircle.bottom
                anchors.topMargin: 12
                text: listState.headerName
                color: "white"
                font.pixelSize: 17
                font.bold: true
            }
        }
    }

    Component {
        id: storyCard
        Rectangle {
            id: card
            required property int index
            required property string itemKey
            required property string timeText
            required property string storyTime
            required property string content
            required property var photos
            required property var photoUrls
            required property bool isPending
            required property string pendingId
            required property bool showsActions
            objectName: "storyCard_" + itemKey
            width: ListView.view ? ListView.view.width : 0
            height: cardColumn.height + 24
            color: "white"

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: AppTheme.divider
            }

            Column {
                id: cardColumn
                x: 20
                y: 12
                width: card.width - 40
                spacing: 8

                Text {
                    objectName: "storyCardTime"
                    text: card.timeText
                    font.bold: true
                    font.pixelSize: 15
                    color: AppTheme.titleMediumColor
                }
                Item {
                    visible: card.content !== ""
                    width: parent.width
                    height: Math.max(contentText.height, marker.visible ? 16 : 0)
                    Text {
                        id: contentText
                        objectName: "storyCardContent"
                        width: parent.width - (marker.visible ? 24 : 0)
                        text: card.content
                        wrapMode: Text.Wrap
                        color: AppTheme.bodyMediumColor
                        font.pixelSize: 15
                    }
                    StoryPendingIcon {
                        id: marker
                        objectName: "storyPendingMarker_" + card.itemKey
                        visible: card.isPending
                        anchors.right: parent.right
                        y: 2
                        width: 16
                        height: 16
                        Accessible.role: Accessible.Button
                        Accessible.name: AppStrings.storyPendingUpload
                        TapHandler { onTapped: listState.retryPending(card.pendingId) }
                    }
                }
                StoryCardPhotoGrid {
                    objectName: "storyCardGrid_" + card.itemKey
                    visible: card.photoUrls.length > 0
                    width: parent.width
                    photos: card.photoUrls
                    onTapped: index => PageNavigation.pushFullScreenPage(page, "StoryPhotoViewerPage", {
                        "photos": card.photos,
                        "initialIndex": index,
                        "allowLocalFiles": card.isPending
                    })
                }
                Row {
                    visible: card.showsActions
                    anchors.right: parent.right
                    spacing: 16
                    Repeater {
                        model: [
                            { key: "delete", label: AppStrings.delete },
                            { key: "edit", label: AppStrings.edit },
                            { key: "insert", label: AppStrings.insert },
                            { key: "share", label: AppStrings.shareConfirm }
                        ]
                        Text {
                            id: action
                            required property var modelData
                            objectName: "storyCardAction_" + modelData.key
                            text: modelData.label
                            color: AppTheme.primary
                            font.pixelSize: 13
                            TapHandler { onTapped: page.cardAction(action.modelData.key, card.index) }
                        }
                    }
                }
            }
        }
    }

    function cardAction(key, row) {
        switch (key) {
        case "delete":
            deleteDialog.row = row
            deleteDialog.open()
            break
        case "edit":
            listState.openEditor(page, "edit", row)
            break
        case "insert":
            listState.openEditor(page, "insert", row)
            break
        case "share":
            listState.share(row)
            break
        }
    }

    component ChoiceRow: ItemDelegate {
        width: parent ? parent.width : 0
        height: 44
        leftPadding: 4
        contentItem: Text {
            text: parent.text
            color: AppTheme.dialogContentColor
            font.pixelSize: AppTheme.dialogContentSize
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: parent.down ? AppTheme.fieldFill : "transparent"
        }
    }

    Popup {
        id: deleteDialog
        objectName: "storyDeleteDialog"
        property int row: -1
        property bool answered: false
        modal: true
        dim: true
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 48, 360)
        padding: 20
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // Escape reaches a popup only while it has the focus.
        focus: true
        onAboutToShow: answered = false
        onClosed: {
            if (answered)
                listState.deleteAt(row)
            row = -1
        }
        background: Rectangle {
            color: AppTheme.dialogBackground
            radius: 8
        }
        contentItem: Column {
            spacing: 18
            Text {
                // The popup's width, not the column's: the column takes its width from this text.
                width: deleteDialog.availableWidth
                wrapMode: Text.Wrap
                text: AppStrings.confirmDeleteStory
                color: AppTheme.dialogContentColor
                font.pixelSize: AppTheme.dialogContentSize
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogTextButton {
                    objectName: "storyDeleteCancel"
                    text: AppStrings.cancel
                    onClicked: deleteDialog.close()
                }
                DialogFilledButton {
                    objectName: "storyDeleteConfirm"
                    text: AppStrings.confirm
                    onClicked: {
                        deleteDialog.answered = true
                        deleteDialog.close()
                    }
                }
            }
        }
    }

    Popup {
        id: searchChoice
        objectName: "storySearchChoice"
        modal: true
        dim: true
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 48, 320)
        padding: 20
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        focus: true
        background: Rectangle {
            color: AppTheme.dialogBackground
            radius: 8
        }
        contentItem: Column {
            spacing: 4
            Text {
                text: AppStrings.search
                color: AppTheme.dialogTitleColor
                font.pixelSize: AppTheme.dialogTitleSize
                font.weight: AppTheme.dialogTitleWeight
                bottomPadding: 8
            }
            ChoiceRow {
                objectName: "storySearchByDate"
                text: AppStrings.searchByDate
                onClicked: {
                    searchChoice.close()
                    dateSheet.open()
                }
            }
            ChoiceRow {
                objectName: "storySearchByContent"
                text: AppStrings.searchByContent
                onClicked: {
                    searchChoice.close()
                    contentDialog.open()
                }
            }
        }
    }

    StoryDateSheet {
        id: dateSheet
        onFinished: result => listState.searchByDate(result)
    }

    TextInputDialog {
        id: contentDialog
        objectName: "storyContentSearchDialog"
        parent: Overlay.overlay
        title: AppStrings.searchContentTitle
        confirmLabel: AppStrings.search
        onFinished: result => listState.searchByContent(result)
    }

    StoryShareDialog {
        id: shareDialog
        onFinished: (confirmed, target) => listState.answerShare(confirmed, target)
    }
}
