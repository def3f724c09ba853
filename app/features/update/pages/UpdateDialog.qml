import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlowfen

// The update offer over the page it was opened on: modal, and a tap beside it does not close it.
Item {
    id: dialog
    objectName: "updateDialog"

    required property UpdateDialogState dialogState

    anchors.fill: parent
    z: 1000

    Rectangle {
        objectName: "updateDialogScrim"
        anchors.fill: parent
        color: "#8A000000"

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "updateDialogCard"
        anchors.centerIn: parent
        width: Math.min(dialog.width - 80, 400)
        height: content.implicitHeight + 48
        radius: 12
        color: "white"

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 24
            spacing: 16

            Text {
                objectName: "updateDialogTitle"
                Layout.fillWidth: true
                text: dialog.dialogState.title
                font.pixelSize: 20
                font.weight: Font.Medium
                color: "#1D1B20"
            }

            Text {
                objectName: "updateDialogDescription"
                Layout.fillWidth: true
                visible: !dialog.dialogState.downloading
                text: dialog.dialogState.description
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: "#49454F"
            }

            ColumnLayout {
                objectName: "updateDialogProgressBlock"
                Layout.fillWidth: true
                visible: dialog.dialogState.downloading
                spacing: 10

                Text {
                    objectName: "updateDialogDownloading"
                    Layout.fillWidth: true
                    text: dialog.dialogState.downloadingText
                    font.pixelSize: 15
                    color: "#49454F"
                }
                ProgressBar {
                    objectName: "updateDialogProgress"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: dialog.dialogState.progress
                }
                Text {
                    objectName: "updateDialogPercent"
                    Layout.fillWidth: true
                    text: dialog.dialogState.progressText
                    font.pixelSize: 14
                    color: "#49454F"
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Item { Layout.fillWidth: true }
                Button {
                    objectName: "updateDialogCancel"
                    visible: !dialog.dialogState.downloading
                    flat: true
                    palette.buttonText: "#6750A4"
                    text: dialog.dialogState.cancelText
                    onClicked: dialog.dialogState.cancel()
                }
                Button {
                    objectName: "updateDialogUpgrade"
                    flat: true
                    palette.buttonText: "#6750A4"
                    enabled: !dialog.dialogState.downloading
                    text: dialog.dialogState.upgradeText
                    onClicked: dialog.dialogState.upgrade()
                }
            }
        }
    }

    Rectangle {
        objectName: "updateDialogSnackBar"
        visible: dialog.dialogState.snackBarText.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        height: snackText.implicitHeight + 28
        radius: 4
        color: "#323232"

        Text {
            id: snackText
            objectName: "updateDialogSnackBarText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: dialog.dialogState.snackBarText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: "white"
        }
    }
}
