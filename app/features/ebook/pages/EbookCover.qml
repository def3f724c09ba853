import QtQuick
import Marlowfen

// A book's cover, cropped to its box: the picture from the cache, else the default cover, else a grey box with a
// book icon.
Item {
    id: cover
    objectName: "ebookCover"

    property string coverUrl
    property url defaultSource: "qrc:/qt/qml/Marlowfen/assets/ui/ebook_default_cover.png"
    readonly property bool showsPicture: picture.item !== null && picture.item.status !== Image.Error
    clip: true

    Loader {
        id: picture
        objectName: "ebookCoverPicture"
        anchors.fill: parent
        active: cover.coverUrl !== ""
        sourceComponent: CachedNetImage {
            url: cover.coverUrl
            fit: Image.PreserveAspectCrop
            cacheWidth: 160
            tapToRetry: false
            placeholder: Component { Item {} }
            errorBuilder: Component { Item {} }
        }
    }

    Image {
        id: fallback
        objectName: "ebookDefaultCover"
        anchors.fill: parent
        visible: !cover.showsPicture && status !== Image.Error
        source: cover.showsPicture ? "" : cover.defaultSource
        fillMode: Image.PreserveAspectCrop
    }

    Rectangle {
        objectName: "ebookCoverBox"
        anchors.fill: parent
        visible: !cover.showsPicture && fallback.status === Image.Error
        color: "#EEEEEE"
        // A closed book: its cover and the edge of its pages.
        Rectangle {
            anchors.centerIn: parent
            width: 24
            height: 32
            radius: 3
            color: "#9E9E9E"
            Rectangle { x: 4; y: 0; width: 2; height: parent.height; color: "#EEEEEE" }
            Rectangle { x: 9; y: 8; width: 11; height: 2; color: "#EEEEEE" }
        }
    }
}
