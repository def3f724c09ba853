import QtQuick

// The small drawn icons of the bubble contents: "playCircle" (filled), "playOutline", "playStruck", "school",
// "wave" and "file".
Canvas {
    id: icon
    property string kind: "playCircle"
    property real size: 24
    property color color: "white"

    width: size
    height: size
    onKindChanged: requestPaint()
    onColorChanged: requestPaint()
    onSizeChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const s = size
        ctx.reset()
        ctx.fillStyle = icon.color
        ctx.strokeStyle = icon.color
        ctx.lineWidth = Math.max(1.5, s / 14)
        const triangle = (scale) => {
            ctx.beginPath()
            ctx.moveTo(s * (0.5 - 0.14 * scale), s * (0.5 - 0.2 * scale))
            ctx.lineTo(s * (0.5 + 0.22 * scale), s * 0.5)
            ctx.lineTo(s * (0.5 - 0.14 * scale), s * (0.5 + 0.2 * scale))
            ctx.closePath()
        }
        switch (kind) {
        case "playCircle":
            ctx.beginPath(); ctx.arc(s / 2, s / 2, s * 0.46, 0, 2 * Math.PI); ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            triangle(1); ctx.fill()
            break
        case "playOutline":
            ctx.beginPath(); ctx.arc(s / 2, s / 2, s * 0.42, 0, 2 * Math.PI); ctx.stroke()
            triangle(0.9); ctx.fill()
            break
        case "playStruck":
            triangle(1.2); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(s * 0.12, s * 0.12); ctx.lineTo(s * 0.88, s * 0.88); ctx.stroke()
            break
        case "school":
            ctx.beginPath()
            ctx.moveTo(s * 0.04, s * 0.4); ctx.lineTo(s * 0.5, s * 0.16); ctx.lineTo(s * 0.96, s * 0.4)
            ctx.lineTo(s * 0.5, s * 0.64); ctx.closePath(); ctx.fill()
            ctx.beginPath()
            ctx.moveTo(s * 0.24, s * 0.52); ctx.lineTo(s * 0.24, s * 0.72); ctx.lineTo(s * 0.5, s * 0.86)
            ctx.lineTo(s * 0.76, s * 0.72); ctx.lineTo(s * 0.76, s * 0.52); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(s * 0.9, s * 0.42); ctx.lineTo(s * 0.9, s * 0.7); ctx.stroke()
            break
        case "wave":
            const bars = [0.3, 0.6, 0.9, 0.6, 0.3]
            for (let i = 0; i < bars.length; ++i) {
                const h = s * bars[i]
                ctx.fillRect(s * (0.06 + i * 0.2), (s - h) / 2, s * 0.1, h)
            }
            break
        case "file":
            ctx.beginPath()
            ctx.moveTo(s * 0.2, s * 0.06); ctx.lineTo(s * 0.6, s * 0.06); ctx.lineTo(s * 0.82, s * 0.28)
            ctx.lineTo(s * 0.82, s * 0.94); ctx.lineTo(s * 0.2, s * 0.94); ctx.closePath(); ctx.fill()
            break
        }
    }
}
