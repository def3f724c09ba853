import QtQuick
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments.
PlaceholderPage {
    objectName: "conversationListPage"
    property bool embedded: false
    // Embedded: the page reports the opened conversation instead of navigating itself.
    signal open(var conversation)
    heading: "Conversations"
    details: ["embedded=" + embedded].join("  ")
}
