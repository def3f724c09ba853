import QtQuick
import Marlowfen

// A small progress ring. It turns only while shown: a running animation repaints the window every frame.
Item {
    id: ring
    implicitWidth: 18
    implicitHeight: 18
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: "#BDBDBD"
        border.width: 2
    }
    Rectangle {
        width: 6
        height: 6
        radius: 3
        color: AppTheme.primary
        x: parent.width / 2 - 3
        y: -1
    }
    RotationAnimation on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: ring.visible
    }
}
