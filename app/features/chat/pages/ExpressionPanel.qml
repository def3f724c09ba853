import QtQuick
import Marlowfen

// The emoji panel: four pages of 23 emoji and a delete key each, swiped by touch or mouse, with page dots.
Rectangle {
    id: panel
    objectName: "expressionPanel"

    required property var pages
    property int currentPage: 0
    signal insert(string token)
    signal deleteTapped

    height: 5 + 140 + 18
    color: "#F0F0F0"

    ListView {
        id: pager
        objectName: "expressionPager"
        y: 5
        width: parent.width
        height: 140
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: panel.pages.length
        // Settling on a page makes it the current one.
        onMovementEnded: panel.currentPage = Math.round(contentX / width)

        delegate: Item {
            id: page
            required property int index
            readonly property var names: panel.pages[index]
            readonly property real cellWidth: (width - 16) / 6
            readonly property real cellHeight: (height - 10) / 4
            width: pager.width
            height: pager.height

            Repeater {
                model: 24
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property bool isDelete: index === 23
                    objectName: isDelete ? "emojiDelete_" + page.index : "emojiCell_" + page.index + "_" + index
                    property string token: isDelete ? "" : "[EXP/" + page.names[index] + "]"
                    x: 8 + (index % 6) * page.cellWidth
                    y: 6 + Math.floor(index / 6) * page.cellHeight
                    width: page.cellWidth
                    height: page.cellHeight
                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: tap.pressed ? "#1F000000" : "transparent"
                    }
                    Image {
                        anchors.centerIn: parent
                        width: 30
                        height: 30
                        fillMode: Image.PreserveAspectFit
                        sourceSize: Qt.size(72, 72)
                        source: "qrc:/qt/qml/Marlowfen/assets/expressions/"
                                + (cell.isDelete ? "del_icon" : page.names[cell.index]) + ".png"
                    }
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        onClicked: cell.isDelete ? panel.deleteTapped() : panel.insert(cell.token)
                    }
                }
            }
        }
    }

    Row {
        objectName: "expressionDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 5
        Repeater {
            model: panel.pages.length
            delegate: Item {
                required property int index
                objectName: "expressionDot_" + index
                property bool current: index === panel.currentPage
                width: 18
                height: 8
                Rectangle {
                    anchors.centerIn: parent
                    width: 8
                    height: 8
                    radius: 4
                    color: parent.current ? "#0694F5" : "#D0D0D0"
                }
            }
        }
    }
}
