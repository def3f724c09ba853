import QtQuick

// The white glyph of a story pane entry: book, person, flag, globe or badge.
Text {
    property string name
    property real size: 15
    text: ({ book: "▤", person: "☻", flag: "⚑", globe: "◍", badge: "✪" })[name] || "•"
    color: "white"
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
