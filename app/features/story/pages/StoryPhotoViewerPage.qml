import QtQuick
import Marlowfen

// A story's photos full screen on black, one per page, with a counter, a close button, double tap to zoom and
// pinch zoom up to five times. The chat opens it with local files off.
Rectangle {
    id: page
    objectName: "storyPhotoViewerPage"

    property var photos: []
    property int initialIndex: 0
    property bool allowLocalFiles: true

    color: "black"

    readonly property StoryPhotoViewerState state: StoryPhotoViewerState {
        photos: page.photos
        initialIndex: page.initialIndex
        allowLocalFiles: page.allowLocalFiles
    }

    function close() {
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    Connections {
        target: page.state
        function onCloseRequested() { page.close() }
    }

    ListView {
        id: pager
        objectName: "storyPhotoPager"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        interactive: !page.state.zoomed && page.state.count > 1
        clip: true
        highlightMoveDuration: 0
        model: page.state.count
        // The state leads; a swipe hands the new page back to it once the pager comes to rest.
        currentIndex: page.state.current
        onMovementEnded: page.state.current = indexAt(contentX + width / 2, height / 2)
        onCountChanged: positionViewAtIndex(page.state.current, ListView.Beginning)
        Component.onCompleted: positionViewAtIndex(page.state.current, ListView.Beginning)

        Connections {
            target: page.state
            function onCurrentChanged() { pager.positionViewAtIndex(page.state.current, ListView.Beginning) }
        }

        delegate: Item {
            id: slot
            required property int index
            readonly property var source: page.state.sourceOf(index)
            readonly property bool remoteFailed: remoteLoader.item !== null && remoteLoader.item.status === Image.Error
            objectName: "storyPhotoPage_" + index
            width: pager.width
            height: pager.height
            clip: true

            Item {
                id: layer
                width: slot.width
                height: slot.height
                transform: [
                    Scale { xScale: page.state.scale; yScale: page.state.scale },
                    Translate { x: page.state.offsetX; y: page.state.offsetY }
                ]

                Image {
                    id: localImage
                    objectName: "storyPhotoLocal_" + slot.index
                    visible: slot.source.local !== ""
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: slot.source.local
                }

                Loader {
                    id: remoteLoader
                    objectName: "storyPhotoRemote_" + slot.index
                    active: slot.source.remote !== ""
                    anchors.fill: parent
                    sourceComponent: CachedNetImage {
                        url: slot.source.remote
                        placeholder: Component {
                            Item {
                                BusyIndicatorDot { anchors.centerIn: parent; opacity: 0.54 }
                            }
                        }
                        errorBuilder: Component {
                            Item {
                                objectName: "storyPhotoBroken"
                                BrokenPictureIcon {
                                    anchors.centerIn: parent
                                    size: 48
                                    color: Qt.rgba(1, 1, 1, 0.38)
                                }
                            }
                        }
                    }
                }

                BrokenPictureIcon {
                    objectName: "storyPhotoLocalBroken_" + slot.index
                    visible: slot.source.local !== "" && localImage.status === Image.Error
                    anchors.centerIn: parent
                    size: 48
                    color: Qt.rgba(1, 1, 1, 0.38)
                }
            }

            TapHandler {
                // The failure view of a remote photo takes its own tap (a reload).
                enabled: !slot.remoteFailed
                onTapped: (point, button) => page.state.tap(tapCount)
            }
            PinchHandler {
                target: null
                onActiveChanged: active ? page.state.gestureStarted() : page.state.gestureEnded()
                onActiveScaleChanged: page.state.gestureScaled(activeScale, centroid.position.x, centroid.position.y)
            }
            DragHandler {
                property point last: Qt.point(0, 0)
                target: null
                enabled: page.state.zoomed
                onActiveChanged: last = Qt.point(0, 0)
                onTranslationChanged: {
                    page.state.panBy(translation.x - last.x, translation.y - last.y)
                    last = Qt.point(translation.x, translation.y)
                }
            }
        }
    }

    Rectangle {
        objectName: "storyPhotoCounter"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: counter.implicitWidth + 24
        height: counter.implicitHeight + 8
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.38)
        Text {
            id: counter
            objectName: "storyPhotoCounterText"
            anchors.centerIn: parent
            text: page.state.counterText
            color: "white"
            font.pointSize: 14
        }
    }

    Item {
        objectName: "storyPhotoClose"
        x: 8
        y: 8
        width: 40
        height: 40
        Text {
            anchors.centerIn: parent
            text: "✕"
            color: "white"
            font.pixelSize: 26
        }
        TapHandler { onTapped: page.close() }
    }
}
