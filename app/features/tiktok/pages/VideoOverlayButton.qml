import QtQuick
import Marlowfen

// A control over the video: a round background picture with an asset picture or a red symbol on it.
Item {
    id: button
    property string icon
    property string symbol
    default property alias content: holder.data
    signal tapped()
    width: 48
    height: 48

    Image {
        anchors.fill: parent
        source: "qrc:/qt/qml/Marlowfen/assets/ui/tiktok_head_backgroup.png"
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    Image {
        anchors.centerIn: parent
        width: 30
        height: 30
        visible: button.icon !== ""
        source: button.icon === "" ? "" : "qrc:/qt/qml/Marlowfen/assets/ui/" + button.icon
    }
    Text {
        anchors.centerIn: parent
        visible: button.symbol !== ""
        text: button.symbol
        color: "#E53935"
        font.pixelSize: 26
        font.bold: true
    }
    // Takes the press for itself, so the tap does not also reach the video beneath (pausing it).
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.tapped()
    }
}
