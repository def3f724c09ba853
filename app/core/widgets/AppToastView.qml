import QtQuick
import Marlowfen

// One toast: full width, its bottom 96 above the screen's bottom and the on-screen keyboard; taps pass through.
Item {
    id: toast
    objectName: "appToast"
    property string message

    enabled: false
    width: parent ? parent.width : 0
    height: box.height
    y: (parent ? parent.height : 0) - height - 96 - (Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0)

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
