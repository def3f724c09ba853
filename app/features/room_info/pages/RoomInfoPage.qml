import QtQuick
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments.
PlaceholderPage {
    objectName: "roomInfoPage"
    property string chatName: ""
    heading: "Room"
    details: ["chatName=" + chatName].join("  ")
}
