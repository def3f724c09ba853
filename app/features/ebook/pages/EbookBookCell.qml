import QtQuick
import Marlowfen

// One book of the grid: the cover, the title, the author, the category and the rating; a tap opens it.
Item {
    id: cell
    objectName: "ebookBookCell_" + book.id

    required property var book
    signal tapped()

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        EbookCover {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 90
            coverUrl: cell.book.coverUrl
        }
        Item { width: 1; height: 4 }
        Text {
            objectName: "ebookBookTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: cell.book.title
            font.pixelSize: 12
            color: "#333333"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { width: 1; height: 2 }
        Text {
            objectName: "ebookBookAuthor"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: cell.book.author
            font.pixelSize: 10
            color: "#888888"
            elide: Text.ElideRight
        }
        Text {
            objectName: "ebookBookCategory"
            visible: cell.book.category !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: cell.book.category
            font.pixelSize: 10
            color: "#888888"
            elide: Text.ElideRight
        }
        Row {
            objectName: "ebookBookRating"
            visible: cell.book.ratingText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 2
            Text { text: "★"; font.pixelSize: 10; color: "#FFC107" }
            Text {
                objectName: "ebookBookRatingText"
                text: cell.book.ratingText
                font.pixelSize: 10
                color: "#888888"
            }
        }
    }

    TapHandler { onTapped: cell.tapped() }
}
