import QtQuick
import QtQuick.Controls
import Marlowfen

// A button on a coloured app bar: its glyph in the bar's foreground colour, and only a light veil while hovered or
// pressed (the style's own panel is near white and hid the white glyph under the pointer).
ToolButton {
    id: button

    contentItem: Text {
        text: button.text
        font: button.font
        color: AppTheme.appBarForeground
        opacity: button.enabled ? 1 : 0.5
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 4
        color: AppTheme.appBarForeground
        opacity: button.down ? 0.3 : (button.hovered ? 0.15 : 0)
    }
}
