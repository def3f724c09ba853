import QtQuick
import QtQuick.Controls
import Marlowfen

// A dialog's filled button (Save, Confirm), as the app's dialogs draw it.
Button {
    id: button

    contentItem: Text {
        text: button.text
        color: AppTheme.filledButtonText
        font.pixelSize: AppTheme.filledButtonTextSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 72
        implicitHeight: 36
        radius: AppTheme.buttonRadius
        color: AppTheme.filledButton
    }
}
