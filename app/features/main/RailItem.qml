import QtQuick
import Marlowfen

// One rail entry: the icon with its badge above a one-line label, highlighted and bold while selected.
Rectangle {
    id: item
    property string label
    property url icon
    property bool selected
    property string badge
    signal tapped()

    height: 62
    color: selected ? Qt.rgba(AppTheme.navSelected.r, AppTheme.navSelected.g, AppTheme.navSelected.b, 0.10) : "transparent"

    Column {
        anchors.centerIn: parent
        width: parent.width - 4
        spacing: 4
        TabIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            source: item.icon
            badge: item.badge
        }
        Text {
            objectName: item.objectName + "Label"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            text: item.label
            font.pixelSize: AppTheme.navLabelSize
            font.bold: item.selected
            color: item.selected ? AppTheme.navSelected : AppTheme.navUnselected
        }
    }
    TapHandler { onTapped: item.tapped() }
}
