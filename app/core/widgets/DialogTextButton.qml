import QtQuick
import QtQuick.Controls
import Marlowfen

// A dialog's text button (Cancel), as the app's dialogs draw it; its own ground, since the style's hover frame
// does not belong to a flat text button.
Button {
    id: button

    flat: true
    contentItem: Text {
        text: button.text
        color: AppTheme.textButton
        font.pixelSize: AppTheme.textButtonSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 36
        radius: AppTheme.buttonRadius
        color: button.down ? AppTheme.fieldFill : "transparent"
    }
}
