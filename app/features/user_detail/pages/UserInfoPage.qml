import QtQuick
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments.
PlaceholderPage {
    objectName: "userInfoPage"
    property string username: ""
    property var chatName: undefined
    heading: "Member"
    details: ["username=" + username, "chatName=" + chatName].join("  ")
}
