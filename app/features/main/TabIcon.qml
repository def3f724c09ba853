import QtQuick
import Marlowfen

// A tab's icon with its badge ("" hides it) over the top right corner.
Item {
    id: icon
    property url source
    property string badge
    implicitWidth: 24
    implicitHeight: 24

    Image {
        anchors.fill: parent
        source: icon.source
        sourceSize: Qt.size(48, 48)
        fillMode: Image.PreserveAspectFit
    }
    Rectangle {
        objectName: "badge"
        visible: icon.badge !== ""
        x: parent.width - width / 2 - 2
        y: -4
        height: 16
        width: Math.max(16, badgeText.implicitWidth + 8)
        radius: 8
        color: AppTheme.badge
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: icon.badge
            color: "white"
            font.pixelSize: 10
            font.bold: true
        }
    }
}
