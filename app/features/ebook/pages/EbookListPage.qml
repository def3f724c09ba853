import QtQuick
import QtQuick.Controls
import Marlowfen

// The library as a grid of covers; a pull-down loads it again. The list is the app-wide controller's, so a second
// opening shows the last one at once.
Rectangle {
    id: page
    objectName: "ebookListPage"
    // Inside the desktop pane the page is the pane's root: no way back.
    property bool embedded: false
    readonly property EbookListPageState state: pageState
    readonly property EbookController controller: AppControllers.ebook
    color: "white"

    EbookListPageState {
        id: pageState
        controller: page.controller
    }
    Component.onCompleted: Qt.callLater(pageState.firstFrame, page)

    function close() {
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }
    function openBook(cell, book) {
        PageNavigation.openPanePage(cell, "EbookReaderPage", { bookId: book.id, title: book.title })
    }
    // A pull beyond this and a release loads the list again.
    readonly property real pullDistance: 64

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        z: 1
        AppBarButton {
            objectName: "ebookListBack"
            visible: !page.embedded
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "ebookListTitle"
            anchors.centerIn: parent
            text: AppStrings.tavenirBook
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        ListView {
            id: empty
            objectName: "ebookListEmpty"
            anchors.fill: parent
            visible: page.controller && page.controller.cells.length === 0
            model: 1
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            onDragEnded: if (contentY < -page.pullDistance) pageState.refresh()
            delegate: Item {
                width: ListView.view.width
                height: 400
                Text {
                    objectName: "ebookListEmptyText"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.controller ? page.controller.emptyText : ""
                    color: "#888888"
                    font.pixelSize: 14
                }
            }
        }

        GridView {
            id: grid
            objectName: "ebookGrid"
            x: 4
            width: parent.width - 4
            height: parent.height
            visible: !empty.visible
            topMargin: 4
            bottomMargin: 4
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            readonly property real cellSide: (page.width - 16) / 3
            cellWidth: cellSide + 4
            cellHeight: 174 + 4
            model: page.controller ? page.controller.cells : []
            onDragEnded: if (contentY < -topMargin - page.pullDistance) pageState.refresh()
            delegate: EbookBookCell {
                required property var modelData
                book: modelData
                width: grid.cellSide
                height: 174
                onTapped: page.openBook(this, modelData)
            }
        }

        BusyIndicator {
            objectName: "ebookListRefreshing"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 32
            height: 32
            running: pageState.refreshing
            visible: running
        }
    }
}
