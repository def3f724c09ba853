import QtQuick
import QtQuick.Controls
import Marlowfen

// The member's works one per screen, swiped sideways; the title bar shows which of how many.
Rectangle {
    id: page
    objectName: "worksPlayerPage"
    color: "black"
    // Maps of the works (videoUrl, imgUrl, ...) as the manage page had them when it opened this page.
    property var works: []
    property int startIndex: 0
    property int currentIndex: startIndex

    function close() {
        for (let it = page.parent; it; it = it.parent) {
            if (typeof it.pop === "function" && it.depth !== undefined) {
                it.pop()
                return
            }
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: "black"
        z: 2
        AppBarButton {
            objectName: "worksPlayerBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2039"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "worksPlayerTitle"
            anchors.centerIn: parent
            text: (page.currentIndex + 1) + "/" + page.works.length
            color: "white"
            font.pixelSize: AppTheme.appBarTitleSize
        }
    }

    ListView {
        id: pager
        objectName: "worksPlayerPager"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: width
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 0
        clip: true
        model: page.works
        currentIndex: page.startIndex
        onCurrentIndexChanged: page.currentIndex = currentIndex
        delegate: VideoFeedPage {
            required property var modelData
            required property int index
            width: pager.width
            height: pager.height
            videoUrl: modelData.videoUrl
            coverUrl: modelData.imgUrl
            active: index === page.currentIndex
        }
        Component.onCompleted: positionViewAtIndex(page.startIndex, ListView.Beginning)
    }
}
