import QtQuick
import QtQuick.Controls
import Marlowfen

// The 26 profile rows in a white area 300 px high that scrolls by itself; empty until the rows are computed.
Rectangle {
    id: table
    property var rows: []
    height: 300
    color: "white"

    ListView {
        id: list
        objectName: "storyInfoList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: table.rows
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "storyInfoRow_" + index
            width: list.width
            height: 50
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.label
                font.pixelSize: 15
                color: "black"
            }
            Text {
                objectName: "storyInfoValue_" + row.index
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(320, implicitWidth, row.width / 2)
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                maximumLineCount: 1
                text: row.modelData.value
                font.pixelSize: 15
                color: "#757575"
            }
            HairlineRule {
                x: 14
                anchors.bottom: parent.bottom
                width: parent.width - 14
                color: AppTheme.divider
            }
        }
    }
}
