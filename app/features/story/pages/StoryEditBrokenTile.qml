import QtQuick
import Marlowfen

// A grid tile whose picture cannot be shown: light grey with a grey broken picture.
Rectangle {
    color: "#EEEEEE"
    BrokenPictureIcon {
        anchors.centerIn: parent
        size: 32
        color: "grey"
    }
}
