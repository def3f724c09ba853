import QtQuick
import Marlowfen

// The editor's photos as 96 px tiles, 8 px apart, each with a remove badge; below nine photos the add tile. A tap
// on a photo asks for its preview.
Flow {
    id: grid
    objectName: "storyEditPhotoGrid"

    // [{path, url, remote}] as the page state gives them.
    property var tiles: []
    property bool canAdd: true

    signal addTapped()
    signal removeTapped(int index)
    signal previewTapped(int index)

    spacing: 8

    Repeater {
        model: grid.tiles
        delegate: Item {
            id: tile
            required property var modelData
            required property int index
            readonly property bool remote: modelData.remote
            objectName: "storyEditPhoto_" + index
            width: 96
            height: 96

            Rectangle {
                anchors.fill: parent
                color: "#EEEEEE"
            }
            Image {
                id: localImage
                objectName: "storyEditPhotoLocal_" + tile.index
                visible: !tile.remote
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                clip: true
                sourceSize: Qt.size(288, 288)
                source: tile.remote ? "" : tile.modelData.url
            }
            Loader {
                active: tile.remote
                anchors.fill: parent
                sourceComponent: CachedNetImage {
                    url: tile.modelData.url
                    fit: Image.PreserveAspectCrop
                    cacheWidth: 300
                    clip: true
                    errorBuilder: Component { StoryEditBrokenTile {} }
                }
            }
            StoryEditBrokenTile {
                objectName: "storyEditPhotoBroken_" + tile.index
                anchors.fill: parent
                visible: !tile.remote && localImage.status === Image.Error
            }
            TapHandler {
                onTapped: grid.previewTapped(tile.index)
            }
            Rectangle {
                objectName: "storyEditPhotoRemove_" + tile.index
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 4
                width: 20
                height: 20
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.54)
                Text {
                    anchors.centerIn: parent
                    text: "✕"
                    color: "white"
                    font.pixelSize: 12
                }
                TapHandler {
                    onTapped: grid.removeTapped(tile.index)
                }
            }
        }
    }

    Rectangle {
        objectName: "storyEditAddPhoto"
        visible: grid.canAdd
        width: 96
        height: 96
        radius: 6
        color: "#EEEEEE"
        Text {
            anchors.centerIn: parent
            text: "+"
            color: "grey"
            font.pixelSize: 32
        }
        TapHandler {
            onTapped: grid.addTapped()
        }
    }
}
