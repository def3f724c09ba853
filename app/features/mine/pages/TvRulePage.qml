import QtQuick
import QtQuick.Controls
import Marlowfen

// The fifteen house rules in the member's language, on a white panel over the background picture.
Rectangle {
    id: page
    objectName: "tvRulePage"
    // Inside the desktop pane the page is the pane's root: no way back.
    property bool embedded: false
    color: AppTheme.pageBackground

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
            objectName: "tvRuleBack"
            visible: !page.embedded
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "tvRuleTitle"
            anchors.centerIn: parent
            text: AppStrings.rules
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        Image {
            anchors.fill: parent
            source: "qrc:/qt/qml/Marlowfen/assets/ui/rule_bg.png"
            fillMode: Image.PreserveAspectCrop
        }

        Rectangle {
            objectName: "tvRulePanel"
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.topMargin: 64
            anchors.rightMargin: 24
            anchors.bottomMargin: 90
            color: "white"

            ListView {
                id: rules
                objectName: "tvRuleList"
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.topMargin: 24
                anchors.bottomMargin: 24
                clip: true
                spacing: 14
                model: AppStrings.houseRules
                ScrollBar.vertical: ScrollBar {}
                delegate: Row {
                    id: rule
                    required property int index
                    required property string modelData
                    objectName: "tvRule_" + (index + 1)
                    width: ListView.view.width
                    spacing: 10
                    Rectangle {
                        width: 22
                        height: 22
                        radius: 11
                        color: "#2196F3"
                        Text {
                            anchors.centerIn: parent
                            text: rule.index + 1
                            color: "white"
                            font.pixelSize: 12
                        }
                    }
                    Text {
                        objectName: "tvRuleText_" + (rule.index + 1)
                        width: rule.width - 32
                        text: rule.modelData
                        wrapMode: Text.Wrap
                        font.pixelSize: 15
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.6
                        color: "#333333"
                    }
                }
            }
        }
    }
}
