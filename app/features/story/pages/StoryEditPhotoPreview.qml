import QtQuick
import QtQuick.Controls
import Marlowfen

// One of the editor's photos over the whole window on black, fitted, zoomed by pinch up to four times and panned;
// the bin removes it, the cross closes.
Popup {
    id: preview
    objectName: "storyEditPreview"

    property int index: -1
    property var tile: ({ path: "", url: "", remote: false })

    signal removeTapped(int index)

    function show(at, photo) {
        index = at
        tile = photo
        open()
    }

    modal: true
    dim: false
    closePolicy: Popup.CloseOnEscape
    // Escape reaches a popup only while it has the focus.
    focus: true
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 450
    height: parent ? parent.height : 845
    padding: 0
    background: Rectangle { color: "black" }

    onClosed: photo.scale = 1

    contentItem: Item {
        clip: true
        Item {
            id: photo
            width: parent.width
            height: parent.height
            Image {
                id: localImage
                objectName: "storyEditPreviewLocal"
                visible: !preview.tile.remote
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: preview.visible && !preview.tile.remote ? preview.tile.url : ""
            }
            Loader {
                active: preview.visible && preview.tile.remote
                anchors.fill: parent
                sourceComponent: CachedNetImage {
                    url: preview.tile.url
                    errorBuilder: Component {
                        Item {
                            BrokenPictureIcon {
                                anchors.centerIn: parent
                                size: 48
                                color: Qt.rgba(1, 1, 1, 0.54)
                            }
                        }
                    }
                }
            }
            BrokenPictureIcon {
                objectName: "storyEditPreviewBroken"
                visible: !preview.tile.remote && localImage.status === Image.Error
                anchors.centerIn: parent
                size: 48
                color: Qt.rgba(1, 1, 1, 0.54)
            }
        }
        PinchHandler {
            target: photo
            minimumScale: 1
            maximumScale: 4
            minimumRotation: 0
            maximumRotation: 0
        }
        DragHandler {
            target: photo
            enabled: photo.scale > 1
        }

        Item {
            objectName: "storyEditPreviewClose"
            x: 16
            y: 40
            width: 32
            height: 32
            Text {
                anchors.centerIn: parent
                text: "✕"
                color: "white"
                font.pixelSize: 26
            }
            TapHandler { onTapped: preview.close() }
        }
        Item {
            objectName: "storyEditPreviewDelete"
            x: parent.width - width - 16
            y: 40
            width: 32
            height: 32
            // An outlined bin.
            Canvas {
                anchors.centerIn: parent
                width: 26
                height: 26
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = "white"
                    ctx.lineWidth = 2
                    ctx.beginPath()
                    ctx.moveTo(3, 6); ctx.lineTo(23, 6)
                    ctx.moveTo(10, 6); ctx.lineTo(10, 3); ctx.lineTo(16, 3); ctx.lineTo(16, 6)
                    ctx.moveTo(6, 6); ctx.lineTo(7.5, 23); ctx.lineTo(18.5, 23); ctx.lineTo(20, 6)
                    ctx.moveTo(11, 10); ctx.lineTo(11, 19)
                    ctx.moveTo(15, 10); ctx.lineTo(15, 19)
                    ctx.stroke()
                }
            }
            TapHandler {
                onTapped: {
                    const at = preview.index
                    preview.close()
                    preview.removeTapped(at)
                }
            }
        }
    }
}
