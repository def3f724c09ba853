import QtQuick
import QtQuick.Controls
import Marlowfen

// Stands in for a page whose feature has not landed yet: its title bar and a short notice.
Rectangle {
    id: page
    objectName: "pendingFeaturePage"
    property string title
    // Inside a desktop pane the page is the pane's root: no way back.
    property bool embedded: false
    color: AppTheme.pageBackground

    function close() {
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            objectName: "pendingFeatureBack"
            visible: !page.embedded
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "pendingFeatureTitle"
            anchors.centerIn: parent
            text: page.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }
    Text {
        objectName: "pendingFeatureText"
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: AppStrings.pageNotReady
        color: AppTheme.bodySmallColor
        font.pixelSize: AppTheme.bodyMediumSize
    }
}
