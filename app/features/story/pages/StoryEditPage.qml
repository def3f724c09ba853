import QtQuick
import QtQuick.Controls
import Marlowfen

// The story editor: the text, the story time (a tap opens the time sheet) and one to nine photos; the check mark
// hands the story to the upload queue and closes with true. Opened without inputs for a new story, with `item` (a
// story as StoryItem::toMap gives it) to edit it, or with `insertAfterTime` to insert one a second after it.
Rectangle {
    id: page
    objectName: "storyEditPage"
    color: "white"

    property var item: null
    property string insertAfterTime: ""
    // Which form the time sheet takes (desktop Linux takes the Windows form).
    property bool desktopTimeForm: PlatformService.isDesktop

    // true once the story is queued; nothing when the page was left otherwise.
    signal closed(var result)

    readonly property StoryEditPageState state: editState

    StoryEditPageState {
        id: editState
        item: page.item
        insertAfterTime: page.insertAfterTime
        onToastRequested: message => AppToast.show(page, message)
        onCloseRequested: result => page.close(result)
    }

    property bool leaving: false
    function close(result) {
        if (leaving)
            return
        leaving = true
        editState.leave()
        page.closed(result === undefined ? null : result)
        for (let it = page.parent; it; it = it.parent) {
            if (typeof it.pop === "function" && it.depth !== undefined) {
                it.pop()
                return
            }
        }
    }

    function pickTime() {
        const sheet = timeSheet.createObject(page, { initial: editState.storyTime, desktopForm: page.desktopTimeForm })
        sheet.finished.connect(result => {
            editState.answerTime(result)
            sheet.destroy()
        })
        sheet.open()
    }

    Component {
        id: timeSheet
        StoryTimePickerSheet {}
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            objectName: "storyEditBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "storyEditTitle"
            anchors.centerIn: parent
            text: editState.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        BusyIndicator {
            objectName: "storyEditSaving"
            visible: editState.saving
            running: visible
            width: 20
            height: 20
            padding: 0
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        AppBarButton {
            objectName: "storyEditSave"
            visible: !editState.saving
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: "✓"
            font.pixelSize: 22
            ToolTip.visible: hovered
            ToolTip.text: AppStrings.save
            onClicked: editState.save()
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: scroller.width

            // One line high at first, growing up to five; longer texts scroll inside.
            ScrollView {
                id: textBox
                width: parent.width
                readonly property real lineHeight: contentField.font.pixelSize * 1.4
                height: Math.min(contentField.implicitHeight,
                                 lineHeight * 5 + contentField.topPadding + contentField.bottomPadding)
                TextArea {
                    id: contentField
                    objectName: "storyEditContent"
                    text: editState.content
                    placeholderText: AppStrings.storyContentHint
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 16
                    background: null
                    onTextChanged: editState.content = text
                }
            }

            Item {
                objectName: "storyEditTimeRow"
                width: parent.width
                height: timeRow.implicitHeight + 20
                Row {
                    id: timeRow
                    y: 10
                    spacing: 30
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppStrings.storyTimeTitle
                        font.pixelSize: 14
                    }
                    Text {
                        objectName: "storyEditTime"
                        anchors.verticalCenter: parent.verticalCenter
                        text: editState.storyTimeText
                        color: "black"
                        font.pixelSize: 16
                    }
                }
                TapHandler { onTapped: page.pickTime() }
            }

            Item { width: 1; height: 10 }

            StoryEditPhotoGrid {
                width: parent.width
                tiles: editState.photoTiles
                canAdd: editState.canAddPhoto
                onAddTapped: editState.pickImages()
                onRemoveTapped: index => editState.removePhoto(index)
                onPreviewTapped: index => preview.show(index, editState.photoTiles[index])
            }

            Item { width: 1; height: 16 }
        }
    }

    StoryEditPhotoPreview {
        id: preview
        onRemoveTapped: index => editState.removePhoto(index)
    }
}
