import QtQuick
import Marlowfen

// The desktop layout's column of tabs, 68 wide; scrolls when it does not fit.
Rectangle {
    id: rail
    objectName: "desktopRail"
    property var tabs: []
    signal selected(int index)

    width: DesktopLayoutRules.railWidth
    color: AppTheme.navBackground

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: parent.width
            topPadding: 8
            Repeater {
                model: rail.tabs
                delegate: RailItem {
                    required property var modelData
                    required property int index
                    objectName: "railItem" + index
                    width: column.width
                    label: modelData.label
                    icon: modelData.icon
                    selected: modelData.selected
                    badge: modelData.badge
                    onTapped: rail.selected(index)
                }
            }
        }
    }
}
