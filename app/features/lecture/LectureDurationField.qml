import QtQuick
import QtQuick.Controls.Basic
import Marlowfen

// A number picker for a lecture's validity: the numbers 0 to maximum in a compact drop-down, the unit below. Keeps
// no state of its own: picking a number other than `value` emits `picked`, and the owner sets the new value.
Item {
    id: root

    property int value: 0
    property int maximum: 0
    property string unit: ""
    signal picked(int number)

    objectName: "lectureDurationField"
    implicitWidth: 72
    implicitHeight: box.height + unitLabel.implicitHeight + 4

    ComboBox {
        id: box
        objectName: "lectureDurationBox"
        width: parent.width
        height: 34
        model: root.maximum + 1
        currentIndex: root.value
        displayText: String(root.value)
        font.pixelSize: 14
        // Compact: about seven entries, the rest by scrolling.
        popup.height: Math.min(count * 30 + 2, 212)
        background: Rectangle {
            color: "#FFFFFF"
            radius: 6
            border.width: 1
            border.color: "#DDDDDD"
        }
        delegate: ItemDelegate {
            required property int index
            objectName: "lectureDurationEntry" + index
            width: box.width
            height: 30
            highlighted: box.highlightedIndex === index
            contentItem: Text {
                text: String(parent.index)
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: parent.index === root.value ? "#1E88E5" : "#222222"
            }
        }
        onActivated: index => {
            // The box moved its own index; the owner's value decides what it shows.
            currentIndex = Qt.binding(() => root.value);
            if (index !== root.value)
                root.picked(index);
        }
    }

    Text {
        id: unitLabel
        objectName: "lectureDurationUnit"
        anchors.top: box.bottom
        anchors.topMargin: 4
        anchors.horizontalCenter: box.horizontalCenter
        text: root.unit
        font.pixelSize: 11
        color: "#999999"
    }
}
