import QtQuick
import QtQuick.Controls
import Marlowfen

// A failed load with nothing stored: the message and a retry.
Item {
    id: view
    property string message
    signal retry()

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        spacing: 12
        // A wireless signal struck through.
        Canvas {
            objectName: "storyErrorIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = "#9E9E9E"
                ctx.fillStyle = "#9E9E9E"
                ctx.lineWidth = 4
                ctx.lineCap = "round"
                for (const r of [8, 17, 26]) {
                    ctx.beginPath()
                    ctx.arc(28, 46, r, Math.PI * 1.25, Math.PI * 1.75)
                    ctx.stroke()
                }
                ctx.beginPath()
                ctx.arc(28, 46, 3, 0, Math.PI * 2)
                ctx.fill()
                ctx.beginPath()
                ctx.moveTo(8, 8)
                ctx.lineTo(48, 52)
                ctx.stroke()
            }
        }
        Text {
            objectName: "storyErrorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.message
            font.pixelSize: 14
            color: AppTheme.listText
        }
        Button {
            objectName: "storyErrorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "↻  " + AppStrings.retry
            flat: true
            contentItem: Text {
                text: parent.text
                color: AppTheme.primary
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 110
                implicitHeight: 38
                radius: 19
                color: "transparent"
                border.color: AppTheme.primary
            }
            onClicked: view.retry()
        }
    }
}
