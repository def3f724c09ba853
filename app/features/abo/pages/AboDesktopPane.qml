import QtQuick
import QtQuick.Controls
import Marlowfen

// The desktop layout: the section list at its adjustable width, the splitter, and the chosen section in a pane
// navigator of its own, fresh for every section, so pages opened from it stay in the pane.
Rectangle {
    id: pane
    objectName: "aboDesktopPane"
    required property AboPageState state
    signal happyTestRequested()

    color: "#F2F2F2"

    Row {
        anchors.fill: parent

        Rectangle {
            id: sectionList
            objectName: "aboSectionList"
            width: pane.state.split.shownWidth
            height: parent.height
            color: "white"
            clip: true

            Column {
                width: parent.width
                Text {
                    objectName: "aboSectionHeader"
                    x: 16
                    width: parent.width - 32
                    height: 52
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: AppStrings.tabAbo
                    font.bold: true
                    font.pixelSize: 16
                    color: AppTheme.listText
                }
                Rectangle { width: parent.width; height: 1; color: AppTheme.divider }
                Repeater {
                    model: pane.state.sections
                    delegate: Rectangle {
                        id: tile
                        required property var modelData
                        required property int index
                        readonly property bool selected: index === pane.state.shownSection
                        objectName: "aboSection_" + modelData.key
                        width: sectionList.width
                        height: 48
                        // The unselected colour is the selected one made clear, so the change fades without grey.
                        color: selected ? "#EDF4FF" : "#00EDF4FF"
                        Behavior on color { ColorAnimation { duration: 200 } }
                        Row {
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            // A picture that fails to load leaves its 22 x 22 space empty.
                            Item {
                                width: 22
                                height: 22
                                Image {
                                    anchors.fill: parent
                                    sourceSize: Qt.size(22, 22)
                                    source: tile.modelData.icon
                                    visible: status === Image.Ready
                                }
                            }
                            Text {
                                objectName: "aboSectionLabel_" + tile.modelData.key
                                anchors.verticalCenter: parent.verticalCenter
                                width: tile.width - 16 - 22 - 10 - 8
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: tile.modelData.label
                                font.pixelSize: 14
                                font.bold: tile.selected
                                color: tile.selected ? "#0694F5" : "#DE000000"
                            }
                        }
                        MouseArea {
                            objectName: "aboSectionTap_" + tile.modelData.key
                            anchors.fill: parent
                            onClicked: pane.state.select(tile.index)
                        }
                    }
                }
            }
        }

        DesktopSplitter {
            height: parent.height
            onDragged: dx => pane.state.split.drag(dx)
        }

        Loader {
            id: content
            objectName: "aboDesktopContent"
            width: pane.width - sectionList.width - 6
            height: parent.height
            property string key: pane.state.shownSectionKey
            sourceComponent: navigator
            // Another section: a fresh navigator, pages opened in the old one included.
            onKeyChanged: {
                active = false
                active = true
            }
        }
    }

    Component {
        id: navigator
        DesktopPaneNavigator {
            rootPageKey: "desktop-pane-root"
            child: {
                switch (content.key) {
                case "happy": return happy
                case "team": return team
                default: return plate
                }
            }
        }
    }
    Component {
        id: happy
        Rectangle {
            objectName: "aboHappySection"
            id: happySection
            color: "#6699FF"
            // Read once here: each read of the state's dashboard builds it afresh.
            readonly property var board: pane.state.dashboard
            readonly property bool failed: (board.error || "") !== ""
            Rectangle {
                id: header
                objectName: "aboRightHeader"
                width: parent.width
                height: 48
                color: "white"
                Text {
                    objectName: "aboRightTitle"
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppStrings.happyIndex
                    font.bold: true
                    font.pixelSize: 15
                    color: AppTheme.listText
                }
                ToolButton {
                    objectName: "aboCalcHappy"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    contentItem: Row {
                        spacing: 6
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            sourceSize: Qt.size(18, 18)
                            source: "qrc:/qt/qml/Marlowfen/assets/ui/sub_bar_happy.png"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: AppStrings.aboCalcHappy
                            color: "#0694F5"
                            font.pixelSize: 14
                        }
                    }
                    onClicked: pane.happyTestRequested()
                }
                HairlineRule {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    color: "#E0E0E0"
                }
            }
            Flickable {
                visible: parent.failed
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                contentHeight: error.height
                clip: true
                AboDashboardError {
                    id: error
                    objectName: "aboDesktopError"
                    x: 24
                    width: header.width - 48
                    error: happySection.board.error || ""
                    onRetry: pane.state.reloadDashboard()
                }
            }
            AboDashboardList {
                visible: !parent.failed
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                state: pane.state
                board: happySection.board
            }
        }
    }
    Component { id: team; TeamTodoPage { embedded: true } }
    Component {
        id: plate
        AboListPage {
            objectName: "abo-section-" + content.key
            embedded: true
            plate: pane.state.plateOf(content.key)
        }
    }
}
