import QtQuick
import Marlowfen

// One story of the strip, 82 px wide with rounded corners: its first photo, or the article tile.
Item {
    id: tile
    required property var tile
    signal tapped()
    width: 82

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 8
        color: "#EEEEEE"
        clip: true

        Text {
            objectName: tile.objectName + "_article"
            anchors.centerIn: parent
            visible: !tile.tile.photo
            text: "≣"
            font.pixelSize: 30
            color: "#9E9E9E"
        }
        Loader {
            anchors.fill: parent
            active: tile.tile.photo
            sourceComponent: tile.tile.local ? localPhoto : remotePhoto
        }
    }
    // The rounded corners over the photo.
    CornerMask {
        anchors.fill: parent
        radius: 8
        color: "#F5F5F5"
    }
    TapHandler { onTapped: tile.tapped() }

    Component {
        id: remotePhoto
        CachedNetImage {
            objectName: tile.objectName + "_remote"
            url: tile.tile.url
            fit: Image.PreserveAspectCrop
            cacheWidth: 246
            errorBuilder: broken
        }
    }
    Component {
        id: localPhoto
        Item {
            Image {
                id: file
                objectName: tile.objectName + "_local"
                anchors.fill: parent
                source: tile.tile.url
                fillMode: Image.PreserveAspectCrop
                // -1 leaves the height to the aspect ratio
                sourceSize: Qt.size(246, -1)
                asynchronous: true
            }
            Loader {
                anchors.fill: parent
                active: file.status === Image.Error
                sourceComponent: broken
            }
        }
    }
    Component {
        id: broken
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
