import QtQuick
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments.
PlaceholderPage {
    objectName: "storyListPage"
    property string username: ""
    property int pos: 0
    heading: "Stories"
    details: ["username=" + username, "pos=" + pos].join("  ")
}
