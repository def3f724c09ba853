import QtQuick
import Marlowfen

// The divider between two panes: the whole 6-pixel strip takes the pointer; each drag update reports its
// horizontal delta.
Item {
    id: splitter
    objectName: "desktopSplitter"
    signal dragged(real dx)

    width: 6

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: parent.height
        color: AppTheme.divider
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.SplitHCursor
        property real lastX: 0
        onPressed: mouse => lastX = mapToItem(null, mouse.x, 0).x
        onPositionChanged: mouse => {
            const x = mapToItem(null, mouse.x, 0).x
            splitter.dragged(x - lastX)
            lastX = x
        }
    }
}
