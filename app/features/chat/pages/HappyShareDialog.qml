import QtQuick
import QtQuick.Controls
import Marlowfen

// The latest happiness result before it is shared: three rows of three rings; answers true for Share.
Popup {
    id: dialog
    objectName: "happyShareDialog"

    // Three rows of {label, value, colour}.
    property var rows: []
    signal finished(bool share)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 3 * 84 + 2 * 2 + 48)
    padding: 12

    property bool shared: false
    onOpened: shared = false
    onClosed: finished(shared)

    background: Rectangle { color: "#B3E5FC"; radius: 8 }

    contentItem: Column {
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppStrings.happyIndex
            color: "white"
            font.pointSize: 16
            font.bold: true
        }
        Repeater {
            model: dialog.rows
            delegate: Row {
                id: ringRow
                required property var modelData
                required property int index
                objectName: "happyShareRow_" + index
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 2
                Repeater {
                    model: ringRow.modelData
                    delegate: RingChart {
                        required property var modelData
                        size: 84
                        label: modelData.label
                        value: modelData.value
                        color: modelData.colour
                        valueFontSize: 16
                        labelFontSize: 11
                    }
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: "#80FFFFFF" }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 72
            Button {
                objectName: "happyShareCancel"
                flat: true
                text: AppStrings.cancel
                onClicked: dialog.close()
            }
            Button {
                objectName: "happyShareShare"
                flat: true
                text: AppStrings.shareConfirm
                onClicked: {
                    dialog.shared = true
                    dialog.close()
                }
            }
        }
    }
}
