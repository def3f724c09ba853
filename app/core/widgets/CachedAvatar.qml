import QtQuick
import Marlowfen

// A round avatar of diameter 2 x radius: the member's picture through the image cache, else the placeholder
// (a white person by default) on the background colour.
Item {
    id: avatar
    objectName: "cachedAvatar"

    property string url
    property real radius: 20
    property color backgroundColor: "transparent"
    property Component placeholder: null

    width: 2 * radius
    height: 2 * radius

    Component {
        id: person
        Item {
            // A head above shoulders, 1.2 x radius high.
            Item {
                anchors.centerIn: parent
                width: avatar.radius * 1.2
                height: avatar.radius * 1.2
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width * 0.45
                    height: width
                    radius: width / 2
                    color: "white"
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width * 0.85
                    height: parent.height * 0.42
                    radius: height / 2
                    color: "white"
                }
            }
        }
    }

    // The background and, once decoded, the picture, painted as a circle.
    RoundPicture {
        id: circle
        objectName: "cachedAvatarCircle"
        anchors.fill: parent
        url: avatar.url
        decodeWidth: Math.round(6 * avatar.radius)
        backgroundColor: avatar.backgroundColor
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: avatar.url === "" || !circle.hasPicture ? (avatar.placeholder ? avatar.placeholder : person) : null
    }

    // Loads the picture into the cache out of sight; the circle paints it once it is there.
    Loader {
        id: picture
        active: avatar.url !== ""
        visible: false
        sourceComponent: CachedNetImage {
            width: avatar.width
            height: avatar.height
            url: avatar.url
            fit: Image.PreserveAspectCrop
            cacheWidth: Math.round(6 * avatar.radius)
            onStatusChanged: if (status === Image.Ready) circle.load()
        }
    }
    TapHandler {
        enabled: picture.item !== null && picture.item.status === Image.Error
        onTapped: picture.item.retry()
    }
}
