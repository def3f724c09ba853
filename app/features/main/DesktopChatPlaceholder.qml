import QtQuick
import Marlowfen

// The desktop chat pane before a conversation is chosen.
Rectangle {
    objectName: "desktopChatPlaceholder"
    color: AppTheme.desktopBackground

    Column {
        anchors.centerIn: parent
        spacing: 12
        // An outlined chat bubble.
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 52
            radius: 18
            color: "transparent"
            border.color: AppTheme.navUnselected
            border.width: 3
            Row {
                anchors.centerIn: parent
                spacing: 8
                Repeater {
                    model: 3
                    Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        color: AppTheme.navUnselected
                    }
                }
            }
        }
        Text {
            objectName: "selectChatText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppStrings.desktopSelectChat
            color: AppTheme.titleMediumColor
            font.pixelSize: AppTheme.titleMediumSize
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppStrings.desktopSelectChatHint
            color: AppTheme.bodySmallColor
            font.pixelSize: AppTheme.bodySmallSize
        }
    }
}
