import QtQuick

// The ring of the chat's happiness card: the stroke a little thinner and the texts smaller than RingChart's.
RingChart {
    size: 42
    strokeFactor: 0.055
    valueFontSize: 13
    valueBold: false
    labelFontSize: 12
}
