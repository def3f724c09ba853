import QtQuick
import Marlowfen

// A remote image loaded through the disk image cache: the placeholder while it loads, an error view when it
// fails (a tap loads it again when tapToRetry is set).
Item {
    id: view
    objectName: "cachedNetImage"

    property string url
    property int fit: Image.PreserveAspectFit
    property int cacheWidth: 0
    property Component placeholder: null
    property Component errorBuilder: null
    property bool tapToRetry: true
    readonly property int status: image.status
    readonly property alias imageItem: image

    // Every load takes a new source, so the provider is asked again (from the cache file when there is one).
    function load() { image.source = DiskImageCache.imageProviderFor(view.url) }
    function retry() {
        if (tapToRetry)
            load()
    }
    onUrlChanged: load()
    Component.onCompleted: load()

    Image {
        id: image
        objectName: "cachedNetImageImage"
        anchors.fill: parent
        asynchronous: true
        cache: false
        fillMode: view.fit
        // -1 leaves a side unset, as a reset would
        sourceSize: Qt.size(view.cacheWidth > 0 ? view.cacheWidth : -1, -1)
    }

    Loader {
        objectName: "cachedNetImagePlaceholder"
        anchors.fill: parent
        active: image.status === Image.Loading || image.status === Image.Null
        sourceComponent: view.placeholder ? view.placeholder : defaultPlaceholder
    }

    Loader {
        objectName: "cachedNetImageError"
        anchors.fill: parent
        active: image.status === Image.Error
        sourceComponent: view.errorBuilder ? view.errorBuilder : defaultError
        TapHandler {
            enabled: view.tapToRetry && parent.active
            onTapped: view.retry()
        }
    }

    Component {
        id: defaultPlaceholder
        Rectangle {
            color: "#EEEEEE"
            BusyIndicatorDot { anchors.centerIn: parent }
        }
    }

    Component {
        id: defaultError
        Rectangle {
            objectName: "cachedNetImageDefaultError"
            color: "#9E9E9E"
            Column {
                anchors.centerIn: parent
                spacing: 4
                // A broken picture.
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 22
                    height: 18
                    Rectangle { anchors.fill: parent; color: "transparent"; border.color: "white"; border.width: 2; radius: 2 }
                    Rectangle { x: 10; y: -2; width: 2; height: 22; rotation: 25; color: "#9E9E9E" }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: AppStrings.tapToReload
                    color: "white"
                    font.pixelSize: 11
                }
            }
        }
    }
}
