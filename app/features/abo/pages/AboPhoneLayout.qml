import QtQuick
import QtQuick.Controls
import Marlowfen

// The phone layout: the app bar with the team button (while the entry shows) and the plate menu over the
// dashboard, or the error with Retry when nothing could be shown.
Rectangle {
    id: layout
    objectName: "aboPhone"
    required property AboPageState state
    signal happyTestRequested()
    signal teamPageRequested()
    signal plateChosen(string key)

    readonly property bool failed: (layout.state.dashboard.error || "") !== ""

    color: failed ? AppTheme.pageBackground : "#6699FF"

    Rectangle {
        id: bar
        objectName: "aboAppBar"
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            objectName: "aboTeamButton"
            visible: layout.state.teamEntryShown && !layout.failed
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            ToolTip.text: AppStrings.teamTodo
            ToolTip.visible: hovered
            contentItem: Image {
                source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_group.png"
                sourceSize: Qt.size(24, 24)
                width: 24
                height: 24
                fillMode: Image.PreserveAspectFit
            }
            onClicked: layout.teamPageRequested()
        }
        Text {
            objectName: "aboTitle"
            anchors.centerIn: parent
            text: AppStrings.happyIndex
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        AppBarButton {
            id: menuButton
            objectName: "aboMenuButton"
            visible: !layout.failed
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: "☰"
            font.pixelSize: 20
            ToolTip.text: AppStrings.plateNav
            ToolTip.visible: hovered
            onClicked: plateMenu.open()
        }
    }

    AboDashboardError {
        objectName: "aboPhoneError"
        visible: layout.failed
        anchors.centerIn: body
        width: parent.width - 48
        error: layout.state.dashboard.error || ""
        onRetry: layout.state.reloadDashboard()
    }

    AboDashboardList {
        id: body
        visible: !layout.failed
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        state: layout.state
    }

    Menu {
        id: plateMenu
        objectName: "aboHomeMenu"
        parent: Overlay.overlay
        x: layout.state.menuLeftEdge(parent ? parent.width : 0)
        y: 60
        padding: 0
        background: Rectangle {
            implicitWidth: 200
            color: "white"
            radius: 6
            border.color: "#1F000000"
        }
        Repeater {
            model: layout.state.menuEntries
            MenuItem {
                id: entry
                required property var modelData
                objectName: "aboHomeMenu_" + modelData.key
                height: 44
                text: modelData.text
                contentItem: Row {
                    width: 132
                    spacing: 12
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        sourceSize: Qt.size(22, 22)
                        source: entry.modelData.icon
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 132 - 22 - 12
                        elide: Text.ElideRight
                        text: entry.text
                        font.pixelSize: 14
                        color: "#DE000000"
                    }
                }
                onTriggered: layout.plateChosen(entry.modelData.key)
            }
        }
    }
}
