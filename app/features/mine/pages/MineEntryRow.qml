import QtQuick
import Marlowfen

// One entry of the phone list: a 40 x 40 icon, the label and, for the country, the current country in grey.
Rectangle {
    id: row
    objectName: "mineEntry_" + entry.key
    required property var entry
    signal tapped()

    implicitWidth: 300
    implicitHeight: 50
    width: parent ? parent.width : implicitWidth
    height: 50
    color: "white"

    Image {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        sourceSize: Qt.size(80, 80)
        fillMode: Image.PreserveAspectFit
        source: row.entry.icon
    }
    Text {
        objectName: "mineEntryLabel_" + row.entry.key
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.entry.label
        elide: Text.ElideRight
        color: AppTheme.listText
        font.pixelSize: 16
    }
    Text {
        id: trailing
        objectName: "mineEntryTrailing_" + row.entry.key
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.entry.trailing
        color: "grey"
        font.pixelSize: 14
    }
    MouseArea {
        objectName: "mineEntryTap_" + row.entry.key
        anchors.fill: parent
        onClicked: row.tapped()
    }
}
