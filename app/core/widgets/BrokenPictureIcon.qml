import QtQuick

// A broken picture: a frame with a hill and a crack through it.
Item {
    id: icon
    property real size: 24
    property color color: "white"
    width: size
    height: size

    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            const s = icon.size
            ctx.reset()
            ctx.strokeStyle = icon.color
            ctx.fillStyle = icon.color
            ctx.lineWidth = Math.max(1.5, s / 12)
            ctx.strokeRect(s * 0.1, s * 0.18, s * 0.8, s * 0.64)
            ctx.beginPath()
            ctx.moveTo(s * 0.14, s * 0.78)
            ctx.lineTo(s * 0.36, s * 0.5)
            ctx.lineTo(s * 0.5, s * 0.66)
            ctx.lineTo(s * 0.62, s * 0.56)
            ctx.lineTo(s * 0.86, s * 0.78)
            ctx.closePath()
            ctx.fill()
            ctx.clearRect(s * 0.52, s * 0.1, s * 0.08, s * 0.8)
        }
        onWidthChanged: requestPaint()
        Component.onCompleted: requestPaint()
    }
}
