import QtQuick
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments.
PlaceholderPage {
    objectName: "userHappyPage"
    property string username: ""
    property var chatName: undefined
    heading: "Happiness index"
    details: ["username=" + username, "chatName=" + chatName].join("  ")
}
