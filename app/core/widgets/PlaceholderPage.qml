import QtQuick
import Marlowfen

// A plain page that stands in for a feature until it is built: its name and the values it was built with.
Rectangle {
    id: placeholder
    objectName: "placeholderPage"
    property string heading
    property string details
    color: AppTheme.pageBackground

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 8
        Text {
            objectName: "placeholderTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.heading
            color: AppTheme.titleMediumColor
            font.pixelSize: AppTheme.titleMediumSize
            font.weight: AppTheme.titleMediumWeight
        }
        Text {
            objectName: "placeholderDetails"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            text: placeholder.details
            color: AppTheme.bodySmallColor
            font.pixelSize: AppTheme.bodySmallSize
        }
    }
}
