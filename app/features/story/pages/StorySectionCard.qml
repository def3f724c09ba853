import QtQuick
import Marlowfen

// One self-description section: its title with an edit link, and its text in at most three lines.
Column {
    id: card
    property string title
    property string text
    signal edit()

    StoryHeaderRow {
        width: card.width
        title: card.title
        textSize: 16
        linkName: card.objectName + "_edit"
        onLinkTapped: card.edit()
    }
    Rectangle {
        objectName: card.objectName + "_box"
        width: card.width
        height: card.text === "" ? 82 : shown.implicitHeight + 24
        color: "white"
        Text {
            id: shown
            objectName: card.objectName + "_text"
            x: 14
            y: 12
            width: parent.width - 28
            text: card.text
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 15
            color: AppTheme.listText
        }
    }
}
