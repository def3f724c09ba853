import QtQuick
import Marlowfen

// A 40 px row: a grey title and a blue "Edit" link at the right.
Item {
    id: row
    property string title
    property string linkName
    property int textSize: 14
    signal linkTapped()
    height: 40

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: link.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        elide: Text.ElideRight
        color: "#757575"
        font.pixelSize: row.textSize
    }
    Text {
        id: link
        objectName: row.linkName
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: AppStrings.edit
        color: "#1976D2"
        font.pixelSize: row.textSize
        TapHandler { onTapped: row.linkTapped() }
    }
}
