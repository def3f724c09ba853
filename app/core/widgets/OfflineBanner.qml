import QtQuick
import Marlowfen

// The strip that says local data is shown because the server could not be reached.
Rectangle {
    id: banner
    objectName: "offlineBanner"
    width: parent ? parent.width : implicitWidth
    implicitHeight: row.implicitHeight + 16
    color: AppTheme.offlineStrip

    Row {
        id: row
        x: 12
        y: 8
        width: banner.width - 24
        spacing: 8
        // A cloud with a stroke across it.
        Item {
            width: 20
            height: 16
            Rectangle { x: 0; y: 6; width: 20; height: 10; radius: 5; color: "#E65100" }
            Rectangle { x: 5; y: 1; width: 11; height: 11; radius: 5.5; color: "#E65100" }
            Rectangle { x: 9; y: -2; width: 2; height: 21; rotation: -40; color: AppTheme.offlineStrip }
        }
        Text {
            objectName: "offlineBannerText"
            width: row.width - 28
            wrapMode: Text.Wrap
            text: AppStrings.offlineBanner
            color: "#7A3E00"
            font.pixelSize: AppTheme.bodySmallSize
        }
    }
}
