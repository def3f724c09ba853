import QtQuick
import Marlowfen

// Stands in for the page until its feature is built; takes the page's arguments.
PlaceholderPage {
    objectName: "loginPage"
    property bool otherLogin: false
    property bool locked: false
    heading: "Login"
    details: ["otherLogin=" + otherLogin, "locked=" + locked].join("  ")
}
