import QtQuick
import Marlowfen

// A ring gauge with its value in the centre and a caption below; LoopRing is its smaller twin for chat bubbles.
Column {
    id: chart

    property string label
    property string value
    property color color: "#FF0000"
    property real size: 90
    property real strokeFactor: 0.056
    property int valueFontSize: 18
    property bool valueBold: true
    property int labelFontSize: 14

    spacing: 3

    Item {
        objectName: "ringSquare"
        anchors.horizontalCenter: parent.horizontalCenter
        width: chart.size
        height: chart.size

        RingPainter {
            id: painter
            objectName: "ringPainter"
            x: -overflow
            y: -overflow
            width: chart.size + 2 * overflow
            height: chart.size + 2 * overflow
            side: chart.size
            strokeFactor: chart.strokeFactor
            value: chart.value
            color: chart.color
        }
        Text {
            objectName: "ringValue"
            anchors.centerIn: parent
            text: painter.displayValue
            color: "white"
            font.pixelSize: chart.valueFontSize
            font.bold: chart.valueBold
        }
    }

    Text {
        objectName: "ringLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        // Shrinks to the column's width, never grows.
        width: Math.min(implicitWidth, chart.width > 0 ? chart.width : implicitWidth)
        height: implicitHeight
        text: chart.label
        color: "black"
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: chart.labelFontSize
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 4
    }
}
