import QtQuick
import Marlowfen

// One index over the member's test results: grid, labels, points and their line on a light-blue box, as wide as
// the parent allows and `height` high.
Item {
    id: chart

    property var values: []
    property var xLabels: []
    property color color: "#FF0000"

    implicitWidth: parent ? parent.width : 300
    implicitHeight: 300

    Rectangle {
        objectName: "curveBox"
        anchors.fill: parent
        color: "#AEE4F0"
    }

    CurvePainter {
        id: painter
        objectName: "curvePainter"
        readonly property real inset: 6
        innerWidth: Math.max(0, chart.width - 2 * inset)
        innerHeight: Math.max(0, chart.height - 2 * inset)
        x: inset - margin
        y: inset - topOverflow
        width: innerWidth + 2 * margin
        height: innerHeight + topOverflow + margin
        values: chart.values ? chart.values : []
        xLabels: chart.xLabels ? chart.xLabels : []
        color: chart.color
    }
}
