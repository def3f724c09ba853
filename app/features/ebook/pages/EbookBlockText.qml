import QtQuick
import Marlowfen

// A text or heading block of the reader page, drawn in the style the paginator measured it with, so it is exactly
// as high as its place on the page. A slice of a block taller than the page shows only its lines from lineFrom on.
Item {
    id: block
    objectName: "ebookBlockText"

    property string text
    property ebookTextStyle textStyle
    property color color: "#333333"
    property int lineFrom: 0
    property int lineCount: -1 // -1: to the end

    readonly property alias label: label

    implicitWidth: label.implicitWidth
    height: lineCount < 0 ? label.height - lineFrom * textStyle.lineHeight : lineCount * textStyle.lineHeight
    clip: lineFrom > 0 || lineCount >= 0

    Text {
        id: label
        objectName: "ebookBlockLabel"
        y: -block.lineFrom * block.textStyle.lineHeight
        width: block.width
        text: block.text
        color: block.color
        font: block.textStyle.font
        lineHeight: block.textStyle.lineHeight
        lineHeightMode: Text.FixedHeight
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignJustify
        textFormat: Text.PlainText
    }
}
