import QtQuick
import QtQuick.Controls
import Marlowfen

// A dashboard that could not be loaded and has nothing cached: the failure, its text and Retry.
Column {
    id: view
    property string error
    signal retry()

    topPadding: 40
    bottomPadding: 40
    spacing: 12

    Text {
        objectName: "aboErrorTitle"
        width: view.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: AppStrings.happyLoadFail
        color: AppTheme.titleMediumColor
        font.pixelSize: AppTheme.titleMediumSize
    }
    Text {
        objectName: "aboErrorText"
        width: view.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: view.error
        color: "grey"
        font.pixelSize: 12
    }
    Button {
        objectName: "aboRetry"
        anchors.horizontalCenter: parent.horizontalCenter
        text: AppStrings.retry
        highlighted: true
        onClicked: view.retry()
    }
}
