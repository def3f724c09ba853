import QtQuick
import Marlowfen

// The router's page for a location that matches no route.
PlaceholderPage {
    objectName: "notFoundPage"
    property string location
    heading: "404"
    details: location
}
