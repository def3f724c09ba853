import QtQuick
import Marlowfen

// One video of the feed or of the works player: the cover until the engine is ready, then the video with the play
// mark while it is paused; a tap plays or pauses once ready.
Rectangle {
    id: page
    objectName: "videoFeedPage"
    property string videoUrl
    property string coverUrl
    property bool active: false
    readonly property VideoFeedPageState state: pageState
    color: "black"

    VideoFeedPageState {
        id: pageState
        videoUrl: page.videoUrl
        active: page.active
    }

    CachedNetImage {
        objectName: "videoFeedCover"
        anchors.fill: parent
        visible: !pageState.ready
        url: page.coverUrl
        fit: Image.PreserveAspectCrop
        tapToRetry: false
        placeholder: Component { Rectangle { color: "black" } }
        errorBuilder: Component {
            Rectangle {
                color: "black"
                Text {
                    anchors.centerIn: parent
                    text: "\u25B6"
                    color: "#33FFFFFF"
                    font.pixelSize: 96
                }
            }
        }
    }

    VideoSurface {
        objectName: "videoFeedSurface"
        anchors.fill: parent
        visible: pageState.ready
        engine: pageState.engine
    }

    Rectangle {
        objectName: "videoFeedPlayMark"
        anchors.centerIn: parent
        width: 72
        height: 72
        radius: 36
        color: "#66000000"
        visible: pageState.ready && pageState.engine !== null && !pageState.engine.playing
        Text {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 4
            text: "\u25B6"
            color: "white"
            font.pixelSize: 34
        }
    }

    TapHandler {
        objectName: "videoFeedTap"
        onTapped: pageState.tap()
    }
}
