import QtQuick
import Marlowfen

// A settings tile: white, rounded, a 40 x 40 icon over the label and, for the country, a grey second line.
Rectangle {
    id: card
    objectName: "mineTile_" + tile.key
    required property var tile
    signal tapped()

    implicitWidth: 170
    implicitHeight: 104
    radius: 8
    color: "white"

    Column {
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 6
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            sourceSize: Qt.size(80, 80)
            fillMode: Image.PreserveAspectFit
            source: card.tile.icon
        }
        Text {
            objectName: "mineTileLabel_" + card.tile.key
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.tile.label
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.listText
            font.pixelSize: 14
        }
        Text {
            objectName: "mineTileSecond_" + card.tile.key
            visible: card.tile.trailing !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.tile.trailing
            color: "grey"
            font.pixelSize: 12
        }
    }
    MouseArea {
        objectName: "mineTileTap_" + card.tile.key
        anchors.fill: parent
        onClicked: card.tapped()
    }
}
