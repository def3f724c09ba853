import QtQuick
import Marlowfen

// A story card's photos: the first nine as square tiles, three to a row 4 px apart, each cropped to fill; a photo
// that cannot be shown gives the error view. The width is the card's, so three tiles fit wherever the list is.
Flow {
    id: grid
    objectName: "storyCardPhotoGrid"

    // Addresses as the story list gives them: "blob:" and file URLs directly, others through the image cache,
    // empty for a photo that names nothing here.
    property var photos: []
    readonly property real tile: Math.max(0, Math.floor((width - 8) / 3))

    signal tapped(int index)

    spacing: 4

    Repeater {
        model: grid.photos.slice(0, 9)
        Item {
            id: cell
            required property int index
            required property var modelData
            readonly property string address: modelData
            readonly property bool direct: address.startsWith("blob:") || address.startsWith("file:")
            objectName: "storyPhotoTile_" + index
            width: grid.tile
            height: grid.tile
            clip: true

            Image {
                id: directImage
                visible: cell.direct
                anchors.fill: parent
                source: cell.direct ? cell.address : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize: Qt.size(300, -1)
            }
            Loader {
                anchors.fill: parent
                active: !cell.direct && cell.address !== ""
                sourceComponent: CachedNetImage {
                    url: cell.address
                    fit: Image.PreserveAspectCrop
                    cacheWidth: 300
                    errorBuilder: brokenTile
                }
            }
            Loader {
                objectName: "storyPhotoTileBroken_" + cell.index
                anchors.fill: parent
                active: cell.address === "" || (cell.direct && directImage.status === Image.Error)
                sourceComponent: brokenTile
            }
            TapHandler { onTapped: grid.tapped(cell.index) }
        }
    }

    Component {
        id: brokenTile
        Rectangle {
            color: "#EEEEEE"
            BrokenPictureIcon {
                anchors.centerIn: parent
                size: 28
                color: "#9E9E9E"
            }
        }
    }
}
