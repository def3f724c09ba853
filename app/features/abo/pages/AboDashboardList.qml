import QtQuick
import QtQuick.Controls
import Marlowfen

// The own dashboard as one scrolling list (scrollable even when short): the offline banner, the picture, the
// latest test as three rows of rings, the happiness curve and the eight other curves in pairs.
Flickable {
    id: list
    objectName: "aboDashboardList"
    required property AboPageState state

    // The page may hand in the dashboard it already read (each read builds it afresh).
    property var board: list.state.dashboard
    readonly property var latest: board.latest || ({})
    readonly property var series: board.series || []
    readonly property var labels: board.labels || []
    readonly property var badges: list.state.badges

    clip: true
    contentWidth: width
    contentHeight: content.height + 24
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: ScrollBar {}

    // Whether a block from `top` (in the list's content), `size` high, reaches into the view. A curve outside is
    // painted in the frame the list scrolls it in.
    function near(top, size) {
        return top + size > list.contentY && top < list.contentY + list.height
    }

    Column {
        id: content
        width: list.width

        OfflineBanner {
            objectName: "aboOfflineBanner"
            visible: list.board.offline === true
            height: visible ? implicitHeight : 0
        }

        Item {
            width: parent.width
            height: 150
            Image {
                objectName: "aboHappyPicture"
                anchors.fill: parent
                source: "qrc:/qt/qml/Marlowfen/assets/ui/happy_bg.jpg"
                fillMode: Image.Stretch
                sourceSize: Qt.size(900, 300)
            }
        }

        Text {
            objectName: "aboEmpty"
            visible: list.board.hasLatest !== true
            width: parent.width
            padding: 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: AppStrings.noHappyData
            color: "white"
            font.pixelSize: AppTheme.bodyMediumSize
        }

        Column {
            id: body
            objectName: "aboDashboardBody"
            visible: list.board.hasLatest === true
            width: parent.width

            Repeater {
                model: [
                    { above: 10, rings: [[AppStrings.meaningIndex, "meaning", "#FF0000"],
                                         [AppStrings.efficiencyIndex, "efficiency", "#FFFF00"],
                                         [AppStrings.happyIndex, "value", "#00FF00"]] },
                    { above: 30, rings: [[AppStrings.personalIndex, "person", "#0000FF"],
                                         [AppStrings.familyIndex, "family", "#0000FF"],
                                         [AppStrings.friendshipIndex, "friend", "#0000FF"]] },
                    { above: 10, rings: [[AppStrings.financeIndex, "money", "#0000FF"],
                                         [AppStrings.societyIndex, "help", "#0000FF"],
                                         [AppStrings.hobbyIndex, "hobby", "#0000FF"]] }
                ]
                Row {
                    id: ringRow
                    required property var modelData
                    required property int index
                    objectName: "aboRings_" + index
                    topPadding: modelData.above
                    Repeater {
                        model: ringRow.modelData.rings
                        Item {
                            id: cell
                            required property var modelData
                            width: content.width / 3
                            height: ring.height
                            RingChart {
                                id: ring
                                objectName: "aboRing_" + cell.modelData[1]
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: cell.width
                                size: 90
                                label: cell.modelData[0]
                                value: list.latest[cell.modelData[1]] || ""
                                color: cell.modelData[2]
                            }
                        }
                    }
                }
            }

            AboCurveBlock {
                objectName: "aboMainCurve"
                x: 12
                width: content.width - 24
                topPadding: 20
                title: AppStrings.happyCurve
                titleSize: 18
                values: list.series[0] || []
                xLabels: list.labels[0] || []
                curveHeight: 300
                drawn: list.near(body.y + y, height)
            }

            Repeater {
                model: [
                    [AppStrings.meaningIndex, 1, "", AppStrings.efficiencyIndex, 2, ""],
                    [AppStrings.personalIndex, 3, "person", AppStrings.familyIndex, 4, "family"],
                    [AppStrings.friendshipIndex, 5, "friend", AppStrings.financeIndex, 6, "money"],
                    [AppStrings.societyIndex, 7, "help", AppStrings.hobbyIndex, 8, "hobby"]
                ]
                Row {
                    id: pair
                    required property var modelData
                    x: 12
                    topPadding: 16
                    spacing: 10
                    readonly property real half: (content.width - 24 - 10) / 2
                    readonly property bool drawn: list.near(body.y + y, height)
                    AboCurveBlock {
                        objectName: "aboCurve_" + pair.modelData[1]
                        width: pair.half
                        drawn: pair.drawn
                        title: pair.modelData[0]
                        hasBadge: pair.modelData[2] !== "" && list.badges[pair.modelData[2]] !== undefined
                        badge: hasBadge ? list.badges[pair.modelData[2]] : ""
                        values: list.series[pair.modelData[1]] || []
                        xLabels: list.labels[pair.modelData[1]] || []
                    }
                    AboCurveBlock {
                        objectName: "aboCurve_" + pair.modelData[4]
                        width: pair.half
                        drawn: pair.drawn
                        title: pair.modelData[3]
                        hasBadge: pair.modelData[5] !== "" && list.badges[pair.modelData[5]] !== undefined
                        badge: hasBadge ? list.badges[pair.modelData[5]] : ""
                        values: list.series[pair.modelData[4]] || []
                        xLabels: list.labels[pair.modelData[4]] || []
                    }
                }
            }
        }
    }
}
