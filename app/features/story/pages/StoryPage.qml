import QtQuick
import QtQuick.Controls
import Marlowfen

// The signed-in member's "My Story" tab: avatar and points, the strip of stories leading into the list, the three
// self-description sections and the profile table. As the desktop pane's root page it has no app bar.
Rectangle {
    id: page
    objectName: "storyPage"
    property bool embedded: false
    color: "#F5F5F5"

    readonly property StoryTabState state: tabState

    StoryTabState {
        id: tabState
        onToastRequested: message => AppToast.show(page, message)
        onSectionEditRequested: (field, title, text, maxLength, maxLines) => {
            sectionDialog.field = field
            sectionDialog.title = title
            sectionDialog.initial = text
            sectionDialog.maxLength = maxLength
            sectionDialog.maxLines = maxLines
            sectionDialog.open()
        }
    }

    // The first load once the first frame is out; the page does not wait for it.
    Component.onCompleted: Qt.callLater(tabState.start)
    onVisibleChanged: if (visible) tabState.activate()

    function openList(pos) {
        PageNavigation.openPanePage(page, "StoryListPage", { username: tabState.username, pos: pos })
    }
    function openProfile() {
        const opened = PageNavigation.openPanePage(page, "EditUserInfoPage")
        const editor = opened && opened.content ? opened.content : opened
        if (editor && editor.closed)
            editor.closed.connect(result => tabState.profileClosed(result))
    }

    Rectangle {
        id: bar
        objectName: "storyAppBar"
        visible: !page.embedded
        width: parent.width
        height: visible ? 52 : 0
        color: AppTheme.appBarBackground
        Text {
            objectName: "storyTitle"
            anchors.centerIn: parent
            text: AppStrings.mainFragStory
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Item {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "storyLoading"
            anchors.centerIn: parent
            visible: tabState.loading
            running: visible
        }

        StoryErrorView {
            objectName: "storyErrorView"
            anchors.fill: parent
            visible: !tabState.loading && tabState.failed
            message: tabState.errorText
            onRetry: tabState.start()
        }

        StoryBody {
            objectName: "storyBody"
            anchors.fill: parent
            visible: !tabState.loading && !tabState.failed
            tabState: tabState
            onAvatarTapped: tabState.changeAvatar()
            onListRequested: pos => page.openList(pos)
            onProfileRequested: page.openProfile()
        }
    }

    TextInputDialog {
        id: sectionDialog
        property int field: 0
        hint: AppStrings.enterContentHint
        onFinished: result => {
            if (result !== null)
                tabState.saveSection(field, result)
        }
    }
}
