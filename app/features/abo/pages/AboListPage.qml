import QtQuick
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments.
PlaceholderPage {
    objectName: "aboListPage"
    property var plate: undefined
    property var username: undefined
    property bool embedded: false
    heading: "ABO plate"
    details: ["plate=" + (plate ? plate.key : ""), "username=" + username, "embedded=" + embedded].join("  ")
}
