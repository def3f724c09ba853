import QtQuick

// Rounds the corners of what lies below by painting the outside of each corner in the colour behind it (Qt 6.4
// has no mask effect without the compatibility module).
Canvas {
    id: mask
    property real radius: 10
    property color color: "white"

    onColorChanged: requestPaint()
    onRadiusChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const w = width
        const h = height
        const r = Math.min(radius, w / 2, h / 2)
        ctx.reset()
        ctx.fillStyle = mask.color
        ctx.beginPath()
        ctx.moveTo(0, 0); ctx.lineTo(r, 0); ctx.arcTo(0, 0, 0, r, r); ctx.closePath()
        ctx.moveTo(w, 0); ctx.lineTo(w, r); ctx.arcTo(w, 0, w - r, 0, r); ctx.closePath()
        ctx.moveTo(w, h); ctx.lineTo(w - r, h); ctx.arcTo(w, h, w, h - r, r); ctx.closePath()
        ctx.moveTo(0, h); ctx.lineTo(0, h - r); ctx.arcTo(0, h, r, h, r); ctx.closePath()
        ctx.fill()
    }
}
