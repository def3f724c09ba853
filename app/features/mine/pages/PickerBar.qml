import QtQuick
import QtQuick.Controls
import Marlowfen

// The bar of the profession picker's pages: back arrow, title and an OK action.
Rectangle {
    id: bar
    property string title
    property string namePrefix
    signal back()
    signal confirmed()

    height: 52
    color: AppTheme.appBarBackground
    AppBarButton {
        id: backButton
        objectName: bar.namePrefix + "Back"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: "‹"
        font.pixelSize: 28
        onClicked: bar.back()
    }
    Text {
        objectName: bar.namePrefix + "Title"
        anchors.left: backButton.right
        anchors.right: ok.left
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: bar.title
        color: AppTheme.appBarForeground
        font.pixelSize: AppTheme.appBarTitleSize
        font.weight: AppTheme.appBarTitleWeight
    }
    AppBarButton {
        id: ok
        objectName: bar.namePrefix + "Ok"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: AppStrings.confirm
        onClicked: bar.confirmed()
    }
}
