import QtQuick
import Marlowfen

// Stands in for the contact list until its page is built.
PlaceholderPage {
    objectName: "contactListPage"
    heading: "Contacts"
}
