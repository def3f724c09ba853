import QtQuick
import QtQuick.Controls
import Marlowfen

// A chat video full screen on black: the progress indicator until the engine is ready, then the video at its
// aspect ratio; a tap toggles playing and paused. Leaving the page releases the engine.
Rectangle {
    id: page
    objectName: "videoPreviewPage"

    property string url: ""

    color: "black"

    function close() {
        for (let it = page.parent; it; it = it.parent) {
            if (typeof it.pop === "function" && it.depth !== undefined) {
                it.pop()
                return
            }
        }
    }

    VideoPreviewPageState {
        id: previewState
        url: page.url
        onToast: text => AppToast.show(page, text)
    }
    readonly property VideoPreviewPageState state: previewState

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: "black"
        z: 2
        AppBarButton {
            objectName: "videoPreviewBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2039"
            font.pixelSize: 28
            onClicked: page.close()
        }
    }

    Item {
        id: stage
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "videoPreviewBusy"
            anchors.centerIn: parent
            visible: !previewState.ready
            running: visible
        }

        VideoSurface {
            id: surface
            objectName: "videoPreviewSurface"
            visible: previewState.ready
            anchors.centerIn: parent
            readonly property real ratio: previewState.engine && previewState.engine.aspectRatio > 0
                                          ? previewState.engine.aspectRatio : 16 / 9
            width: Math.min(stage.width, stage.height * ratio)
            height: width / ratio
            engine: previewState.engine
            TapHandler {
                onTapped: previewState.togglePlay()
            }
        }
    }
}
