import QtQuick
import Marlowfen

// One toast: full width, its bottom 96 above the screen's bottom and the on-screen keyboard, and above a sheet open
// along the bottom so it never hides the sheet's title; taps pass through.
Item {
    id: toast
    objectName: "appToast"
    property string message
    // The top of the bottom sheet open when the toast came, or -1.
    property real sheetTop: -1

    enabled: false
    width: parent ? parent.width : 0
    height: box.height
    readonly property real usualY: (parent ? parent.height : 0) - height - 96
                                   - (Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0)
    y: sheetTop >= 0 ? Math.min(usualY, sheetTop - height - 8) : usualY

    Rectangle {
        id: box
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(label.implicitWidth + 32, toast.width - 48)
        height: label.implicitHeight + 20
        radius: AppTheme.noticeRadius
        color: AppTheme.noticeBackground
        Text {
            id: label
            objectName: "appToastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, toast.width - 80)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: toast.message
            color: AppTheme.noticeText
            font.pixelSize: AppTheme.noticeTextSize
        }
    }
}
