import QtQuick
import QtQuick.Controls
import Marlowfen

// The more panel: its items in pages of ten on a five-column grid, swiped by touch or mouse; with more than one
// page, previous and next buttons around the page number.
Rectangle {
    id: panel
    objectName: "morePanel"

    property bool lecture: false
    property int currentPage: 0
    readonly property real innerWidth: width - 8
    signal itemTapped(string itemId)

    function turnTo(page) {
        turn.to = page * pager.width
        turn.restart()
    }

    height: 200
    color: "white"

    MoreItemModel {
        id: items
        lecture: panel.lecture
    }

    ListView {
        id: pager
        objectName: "morePager"
        x: 4
        y: 8
        width: panel.innerWidth
        height: parent.height - 16 - (items.pageCount > 1 ? 24 : 0)
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: items.pageCount
        // Settling on a page makes it the current one.
        onMovementEnded: panel.currentPage = Math.round(contentX / width)

        NumberAnimation {
            id: turn
            target: pager
            property: "contentX"
            duration: 220
            // Ease-out; set here since the linter of this Qt does not know the easing group.
            Component.onCompleted: turn.easing.type = Easing.OutCubic
            onFinished: panel.currentPage = Math.round(pager.contentX / pager.width)
        }

        delegate: Item {
            id: page
            required property int index
            width: pager.width
            height: pager.height
            Repeater {
                model: items.page(page.index)
                delegate: Item {
                    id: cell
                    required property var modelData
                    required property int index
                    objectName: "moreCell_" + modelData.itemId
                    x: (index % 5) * width
                    y: Math.floor(index / 5) * height
                    width: items.cellWidth(panel.innerWidth)
                    height: items.cellHeight(panel.innerWidth)
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: tap.pressed ? "#1F000000" : "transparent"
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 48
                            height: 48
                            sourceSize: Qt.size(144, 144)
                            source: cell.modelData.icon
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, cell.width - 2)
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: cell.modelData.label
                            font.pointSize: 11
                            color: "#424242"
                        }
                    }
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        onClicked: panel.itemTapped(cell.modelData.itemId)
                    }
                }
            }
        }
    }

    Row {
        objectName: "morePaging"
        visible: items.pageCount > 1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        height: 24
        ToolButton {
            objectName: "morePrevious"
            width: 28
            height: 24
            text: "‹"
            font.pixelSize: 18
            enabled: panel.currentPage > 0
            // Dismissed by a press until the pointer leaves, so it does not cover the page just turned to.
            property bool tipDismissed: false
            ToolTip.text: "上一页"
            ToolTip.visible: hovered && !tipDismissed
            onPressedChanged: if (pressed) tipDismissed = true
            onHoveredChanged: if (!hovered) tipDismissed = false
            onClicked: panel.turnTo(panel.currentPage - 1)
        }
        Text {
            objectName: "morePageNumber"
            anchors.verticalCenter: parent.verticalCenter
            text: (panel.currentPage + 1) + "/" + items.pageCount
            font.pointSize: 10
            color: "grey"
        }
        ToolButton {
            objectName: "moreNext"
            width: 28
            height: 24
            text: "›"
            font.pixelSize: 18
            enabled: panel.currentPage < items.pageCount - 1
            // Dismissed by a press until the pointer leaves, so it does not cover the page just turned to.
            property bool tipDismissed: false
            ToolTip.text: "下一页"
            ToolTip.visible: hovered && !tipDismissed
            onPressedChanged: if (pressed) tipDismissed = true
            onHoveredChanged: if (!hovered) tipDismissed = false
            onClicked: panel.turnTo(panel.currentPage + 1)
        }
    }
}
