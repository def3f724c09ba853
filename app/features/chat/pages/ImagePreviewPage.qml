import QtQuick
import QtQuick.Controls
import Marlowfen

// A chat picture full screen on black: contained in the page, zoomed by pinch or wheel and moved by dragging;
// decoded at 1600 px wide; a failed picture shows its text and loads again on a tap.
Rectangle {
    id: page
    objectName: "imagePreviewPage"

    property string url: ""
    readonly property bool local: url.startsWith("file:")
    readonly property bool failed: local ? localImage.status === Image.Error
                                         : (remote.status === Image.Error || url === "")

    color: "black"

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
            objectName: "imagePreviewBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2039"
            font.pixelSize: 28
            onClicked: page.close()
        }
    }

    Flickable {
        id: flick
        objectName: "imagePreviewFlick"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: Math.max(width, width * zoom)
        contentHeight: Math.max(height, height * zoom)
        property real zoom: 1
        // Zooms about the middle of the view, so what the member looked at stays in sight.
        function zoomTo(next) {
            const z = Math.max(1, Math.min(5, next))
            if (z === zoom)
                return
            const fx = (contentX + width / 2) / contentWidth
            const fy = (contentY + height / 2) / contentHeight
            zoom = z
            contentX = Math.max(0, Math.min(contentWidth - width, fx * contentWidth - width / 2))
            contentY = Math.max(0, Math.min(contentHeight - height, fy * contentHeight - height / 2))
        }

        Item {
            width: flick.contentWidth
            height: flick.contentHeight
            CachedNetImage {
                id: remote
                objectName: "imagePreviewRemote"
                visible: !page.local
                anchors.fill: parent
                url: page.local ? "" : page.url
                cacheWidth: 1600
                tapToRetry: true
                placeholder: Component {
                    Item { BusyIndicator { anchors.centerIn: parent; running: true } }
                }
                errorBuilder: Component {
                    Item {
                        Text {
                            objectName: "imagePreviewFailed"
                            anchors.centerIn: parent
                            text: AppStrings.imageLoadFail
                            color: "#BDBDBD"
                            font.pointSize: 14
                        }
                    }
                }
            }
            Image {
                id: localImage
                objectName: "imagePreviewLocal"
                visible: page.local
                anchors.fill: parent
                source: page.local ? page.url : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                sourceSize: Qt.size(1600, -1)
            }
            // A file of this machine that cannot be read says so as a failed download does.
            Text {
                objectName: "imagePreviewLocalFailed"
                visible: page.local && localImage.status === Image.Error
                anchors.centerIn: parent
                text: AppStrings.imageLoadFail
                color: "#BDBDBD"
                font.pointSize: 14
            }
        }

        PinchHandler {
            target: null
            property real startZoom: 1
            onActiveChanged: if (active) startZoom = flick.zoom
            onActiveScaleChanged: flick.zoomTo(startZoom * activeScale)
        }
        WheelHandler {
            onWheel: event => flick.zoomTo(flick.zoom * (event.angleDelta.y > 0 ? 1.2 : 1 / 1.2))
        }
        TapHandler {
            onDoubleTapped: flick.zoomTo(flick.zoom > 1 ? 1 : 2)
        }
    }
}
