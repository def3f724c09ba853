import QtQuick
import Marlowfen

// The phone layout's bottom bar: all five labels always shown.
Rectangle {
    id: bar
    objectName: "bottomTabBar"
    property var tabs: []
    signal selected(int index)

    implicitHeight: 56
    color: AppTheme.navBackground

    Rectangle {
        width: parent.width
        height: AppTheme.dividerThickness
        color: AppTheme.divider
    }

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.tabs
            delegate: Item {
                id: item
                required property var modelData
                required property int index
                objectName: "tab" + index
                width: bar.width / Math.max(1, bar.tabs.length)
                height: bar.height

                Column {
                    anchors.centerIn: parent
                    spacing: 3
                    TabIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        source: item.modelData.icon
                        badge: item.modelData.badge
                    }
                    Text {
                        objectName: item.objectName + "Label"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: item.modelData.label
                        font.pixelSize: AppTheme.navLabelSize
                        color: item.modelData.selected ? AppTheme.navSelected : AppTheme.navUnselected
                    }
                }
                TapHandler { onTapped: bar.selected(item.index) }
            }
        }
    }
}
