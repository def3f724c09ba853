import QtQuick
import QtQuick.Controls
import Marlowfen

// One legal text: a bar with the centred title and a back action, the body as selectable text below.
Rectangle {
    id: page
    objectName: "termsPage"

    property int kind: TermsPages.UserAgreement

    color: AppTheme.pageBackground

    // The nearest page stack around the page.
    function close() {
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            objectName: "termsBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "termsTitle"
            anchors.centerIn: parent
            text: TermsPages.titleOf(page.kind)
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        TextEdit {
            id: body
            objectName: "termsBody"
            x: 16
            y: 16
            width: scroller.width - 32
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: TermsPages.bodyOf(page.kind)
            color: AppTheme.bodyMediumColor
            font.pixelSize: AppTheme.bodyMediumSize
        }
    }
}
