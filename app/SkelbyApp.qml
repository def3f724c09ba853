import QtQuick

// The root view: fills the window.
Item {
    id: root
    objectName: "skelbyApp"
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "#1E1E1E"
    }

    Text {
        objectName: "appTitle"
        anchors.centerIn: parent
        text: "Marlowfen"
        color: "white"
        font.pixelSize: 32
    }
}
