import QtQuick
import QtQuick.Controls
import Marlowfen

// Another member's happiness index: the latest test as nine rings and its history as nine curves, with a menu on to
// the member's other sections.
Rectangle {
    id: page
    objectName: "userHappyPage"
    color: AppTheme.primary

    property string username: ""
    property var chatName: undefined

    readonly property UserHappyPageState state: happyState
    readonly property var board: happyState.dashboard
    readonly property var latest: board.latest || ({})
    readonly property var series: board.series || []

    UserHappyPageState {
        id: happyState
        username: page.username
        chatName: page.chatName === undefined || page.chatName === null ? "" : page.chatName
    }
    Component.onCompleted: Qt.callLater(happyState.firstFrame)

    // The nearest page stack around the page.
    function close() {
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            objectName: "userHappyBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "userHappyTitle"
            anchors.centerIn: parent
            text: AppStrings.happyIndex
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        AppBarButton {
            id: menuButton
            objectName: "userHappyMenu"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: "☰"
            font.pixelSize: 20
            ToolTip.text: AppStrings.plateNav
            ToolTip.visible: hovered
            onClicked: sectionMenu.open()
            Menu {
                id: sectionMenu
                objectName: "userHappySectionMenu"
                y: menuButton.height
                Repeater {
                    model: happyState.sections
                    MenuItem {
                        required property var modelData
                        objectName: "userHappyMenu_" + modelData.key
                        height: 48
                        enabled: modelData.enabled
                        icon.source: modelData.icon
                        icon.width: 22
                        icon.height: 22
                        icon.color: "transparent"
                        text: modelData.label
                        onTriggered: happyState.openSection(modelData.key)
                    }
                }
            }
        }
    }

    Column {
        objectName: "userHappyError"
        visible: page.board.error !== undefined && page.board.error !== ""
        anchors.centerIn: body
        width: parent.width - 48
        spacing: 10
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: AppStrings.happyLoadFail
            color: "white"
            font.pixelSize: AppTheme.titleMediumSize
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.board.error || ""
            color: "#DDE8FF"
            font.pixelSize: 12
        }
        Button {
            objectName: "userHappyRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppStrings.retry
            highlighted: true
            onClicked: happyState.reload()
        }
    }

    Flickable {
        id: body
        objectName: "userHappyList"
        visible: !(page.board.error !== undefined && page.board.error !== "")
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: content.height + 24
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: if (contentY < -64) happyState.reload()

        BusyIndicator {
            objectName: "userHappyRefreshing"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            running: happyState.refreshing && body.contentY < 0
            visible: running
        }

        Column {
            id: content
            width: body.width

            Text {
                objectName: "userHappyEmpty"
                visible: !page.board.hasLatest
                width: parent.width
                padding: 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: AppStrings.noHappyData
                color: "white"
                font.pixelSize: AppTheme.bodyMediumSize
            }

            Column {
                visible: page.board.hasLatest === true
                width: parent.width

                Repeater {
                    model: [
                        [[AppStrings.meaning, "meaning", "#4CAF50"], [AppStrings.efficiency, "efficiency", "#FF9800"],
                         [AppStrings.happyIndex, "value", "#E91E63"]],
                        [[AppStrings.personal, "person", "#2196F3"], [AppStrings.family, "family", "#009688"],
                         [AppStrings.friendship, "friend", "#673AB7"]],
                        [[AppStrings.finance, "money", "#3F51B5"], [AppStrings.society, "help", "#F44336"],
                         [AppStrings.hobby, "hobby", "#795548"]]
                    ]
                    Row {
                        required property var modelData
                        required property int index
                        objectName: "userHappyRings_" + index
                        topPadding: 12
                        Repeater {
                            model: parent.modelData
                            Item {
                                id: cell
                                required property var modelData
                                width: content.width / 3
                                height: ring.height
                                RingChart {
                                    id: ring
                                    objectName: "userHappyRing_" + cell.modelData[1]
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    size: 90
                                    label: cell.modelData[0]
                                    value: page.latest[cell.modelData[1]] || ""
                                    color: cell.modelData[2]
                                }
                            }
                        }
                    }
                }

                CurveBlock {
                    objectName: "userHappyIndexCurve"
                    x: 20
                    width: content.width - 40
                    topPadding: 16
                    title: AppStrings.happyCurve
                    values: page.series[0] || []
                    curveHeight: 160
                }

                Repeater {
                    model: [
                        [AppStrings.meaningIndex, 1, AppStrings.efficiencyIndex, 2],
                        [AppStrings.personalIndex, 3, AppStrings.familyIndex, 4],
                        [AppStrings.friendshipIndex, 5, AppStrings.financeIndex, 6],
                        [AppStrings.societyIndex, 7, AppStrings.hobbyIndex, 8]
                    ]
                    Row {
                        required property var modelData
                        x: 20
                        topPadding: 14
                        spacing: 10
                        readonly property real half: (content.width - 40 - 10) / 2
                        CurveBlock {
                            objectName: "userHappyCurve_" + parent.modelData[1]
                            width: parent.half
                            title: parent.modelData[0]
                            values: page.series[parent.modelData[1]] || []
                            curveHeight: 96
                        }
                        CurveBlock {
                            objectName: "userHappyCurve_" + parent.modelData[3]
                            width: parent.half
                            title: parent.modelData[2]
                            values: page.series[parent.modelData[3]] || []
                            curveHeight: 96
                        }
                    }
                }
            }
        }
    }

    // A title chip over one red curve of value texts, without axis labels.
    component CurveBlock: Column {
        property string title
        property var values: []
        property real curveHeight: 96
        spacing: 6
        Rectangle {
            width: chip.implicitWidth + 16
            height: chip.implicitHeight + 6
            radius: height / 2
            color: AppTheme.primary
            border.color: "white"
            border.width: 1
            Text {
                id: chip
                anchors.centerIn: parent
                text: parent.parent.title
                color: "white"
                font.pixelSize: 13
            }
        }
        IndexCurveChart {
            width: parent.width
            height: parent.curveHeight
            values: parent.values
            color: "#FF0000"
        }
    }
}
