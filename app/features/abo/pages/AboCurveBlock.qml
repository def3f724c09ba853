import QtQuick
import Marlowfen

// One curve of the dashboard: the title chip, the importance badge exactly as stored (when there is one), and
// the red curve below.
Column {
    id: block
    property string title
    property string badge
    property bool hasBadge: false
    property int titleSize: 12
    property var values: []
    property var xLabels: []
    property real curveHeight: 220
    // False while far out of the list's view: painting a curve nobody sees is the page's largest first-frame cost.
    property bool drawn: true

    spacing: 6

    Row {
        spacing: 6
        Rectangle {
            width: titleText.implicitWidth + 16
            height: titleText.implicitHeight + 8
            radius: 4
            color: "#0694F5"
            Text {
                id: titleText
                objectName: "aboCurveTitle"
                anchors.centerIn: parent
                text: block.title
                color: "white"
                font.pixelSize: block.titleSize
            }
        }
        Rectangle {
            objectName: "aboCurveBadge"
            visible: block.hasBadge
            anchors.verticalCenter: parent.verticalCenter
            width: badgeText.implicitWidth + 12
            height: badgeText.implicitHeight + 4
            radius: 4
            color: "white"
            Text {
                id: badgeText
                objectName: "aboCurveBadgeText"
                anchors.centerIn: parent
                text: block.badge
                color: "#0694F5"
                font.bold: true
                font.pixelSize: 18
            }
        }
    }
    // The space is always held; the curve is painted only while `drawn`.
    Item {
        width: block.width
        height: block.curveHeight
        IndexCurveChart {
            objectName: "aboCurveChart"
            width: block.width
            height: block.curveHeight
            visible: block.drawn
            values: block.values
            xLabels: block.xLabels
            color: "#FF0000"
        }
    }
}
