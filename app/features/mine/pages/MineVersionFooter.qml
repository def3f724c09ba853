import QtQuick
import Marlowfen

// The version line and the two notice lines, centred in small grey type.
Column {
    id: footer
    objectName: "mineVersionFooter"
    required property MinePageState state
    spacing: 2

    Text {
        objectName: "mineVersion"
        width: footer.width
        horizontalAlignment: Text.AlignHCenter
        text: footer.state.versionText
        color: "grey"
        font.pixelSize: 12
    }
    Repeater {
        model: footer.state.notices
        delegate: Text {
            required property string modelData
            width: footer.width
            horizontalAlignment: Text.AlignHCenter
            text: modelData
            color: "grey"
            font.pixelSize: 11
        }
    }
}
