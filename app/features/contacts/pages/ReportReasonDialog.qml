import QtQuick
import QtQuick.Controls
import Marlowfen

// The five report reasons in the member's language: choosing one closes the dialog with its text; closing it any
// other way gives nothing.
Popup {
    id: dialog
    objectName: "reportReasonDialog"

    // The chosen reason text, or null.
    signal finished(var reason)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 320, 360)
    padding: 20

    property var chosen: null
    onOpened: chosen = null
    onClosed: finished(chosen)

    background: Rectangle {
        color: AppTheme.dialogBackground
        radius: 8
    }

    contentItem: Column {
        spacing: 4
        Text {
            objectName: "reportReasonTitle"
            width: parent.width
            text: AppStrings.reportTitle
            color: AppTheme.dialogTitleColor
            font.pixelSize: AppTheme.dialogTitleSize
            font.weight: AppTheme.dialogTitleWeight
            bottomPadding: 10
        }
        Repeater {
            // The one list every report takes its reason from, in this order.
            model: [AppStrings.reportReasonHarass, AppStrings.reportReasonPorn, AppStrings.reportReasonIllegal,
                AppStrings.reportReasonSpam, AppStrings.reportReasonOther]
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                objectName: "reportReason_" + index
                // The dialog's own width: the rows outlive their parent for a moment when the page goes.
                width: dialog.availableWidth
                text: modelData
                onClicked: {
                    dialog.chosen = modelData
                    dialog.close()
                }
            }
        }
    }
}
