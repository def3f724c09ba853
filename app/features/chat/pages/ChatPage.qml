import QtQuick
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments.
PlaceholderPage {
    objectName: "chatPage"
    property string chatName: ""
    property string title: ""
    property bool embedded: false
    heading: "Chat"
    details: ["chatName=" + chatName, "title=" + title, "embedded=" + embedded].join("  ")
}
