import QtQuick
import Marlowfen

// A section of the desktop list: a 22 x 22 icon and the label; the chosen one light blue with a bold blue label.
Rectangle {
    id: tile
    objectName: "mineSection_" + section.key
    required property var section
    required property MinePageState state
    readonly property bool selected: state.selectedKey === section.key

    implicitWidth: 200
    implicitHeight: 48
    width: parent ? parent.width : implicitWidth
    height: 48
    color: selected ? "#E3F2FD" : "transparent"

    Image {
        id: icon
        visible: tile.section.icon !== ""
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        sourceSize: Qt.size(44, 44)
        fillMode: Image.PreserveAspectFit
        source: tile.section.icon
    }
    // The settings section draws its own icon: a small blue square with a white gear.
    Rectangle {
        visible: tile.section.icon === ""
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 5
        color: "#2196F3"
        Text {
            anchors.centerIn: parent
            text: "⚙"
            color: "white"
            font.pixelSize: 15
        }
    }
    Text {
        objectName: "mineSectionLabel_" + tile.section.key
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: tile.section.label
        elide: Text.ElideRight
        maximumLineCount: 1
        color: tile.selected ? "#1976D2" : AppTheme.listText
        font.bold: tile.selected
        font.pixelSize: 15
    }
    MouseArea {
        objectName: "mineSectionTap_" + tile.section.key
        anchors.fill: parent
        onClicked: tile.state.select(tile.section.key)
    }
}
