import QtQuick
import QtQuick.Controls
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments. Already carries the tab's link
// to the profile editor.
PlaceholderPage {
    id: page
    objectName: "storyPage"
    property bool embedded: false
    heading: "My Story"
    details: ["embedded=" + embedded].join("  ")

    Row {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        height: 40
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: AppStrings.profileInfo
            color: "grey"
            font.pixelSize: 15
        }
        Text {
            objectName: "storyProfileEdit"
            anchors.verticalCenter: parent.verticalCenter
            text: AppStrings.edit
            color: AppTheme.primary
            font.pixelSize: 15
            TapHandler {
                onTapped: PageNavigation.openPanePage(page, "EditUserInfoPage")
            }
        }
    }
}
