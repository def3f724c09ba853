import QtQuick
import QtQuick.Controls
import Marlowfen

// The head of a wheel sheet: the title at the left, Cancel and OK at the right, a thin divider below.
Column {
    id: header
    property string title
    property string namePrefix
    signal cancelled()
    signal confirmed()

    Item {
        width: header.width
        height: 48
        Text {
            objectName: header.namePrefix + "Title"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            color: AppTheme.titleMediumColor
            font.pixelSize: AppTheme.titleMediumSize
            font.weight: AppTheme.titleMediumWeight
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            ToolButton {
                objectName: header.namePrefix + "Cancel"
                text: AppStrings.cancel
                onClicked: header.cancelled()
            }
            ToolButton {
                objectName: header.namePrefix + "Ok"
                text: AppStrings.confirm
                palette.buttonText: AppTheme.primary
                onClicked: header.confirmed()
            }
        }
    }
    Rectangle {
        width: header.width
        height: 1
        color: AppTheme.divider
    }
}
