import QtQuick
import QtQuick.Controls
import Marlowfen

// The full-page editor of one plate note; closes after a successful save.
Rectangle {
    id: page
    objectName: "aboEditPage"
    color: "white"

    property var plate: undefined
    property var item: null
    property var username: undefined

    readonly property AboEditState state: AboEditState {
        plate: page.plate
        item: page.item
        username: page.username === undefined || page.username === null ? "" : page.username
    }

    // The nearest page stack around the page.
    function close() {
        for (let it = page.parent; it; it = it.parent) {
            if (typeof it.pop === "function" && it.depth !== undefined) {
                it.pop()
                return
            }
        }
    }

    Connections {
        target: page.state
        function onToastRequested(message) { AppToast.show(page, message) }
        function onCloseRequested(saved) { page.close() }
    }

    component ToolIcon: ToolButton {
        id: tool
        property string source
        property string tip
        implicitWidth: 44
        implicitHeight: 44
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        contentItem: Image {
            source: tool.source
            sourceSize: Qt.size(24, 24)
            fillMode: Image.PreserveAspectFit
            opacity: tool.enabled ? 1 : 0.35
        }
    }

    Component {
        id: saveButton
        ToolIcon {
            objectName: "aboEditSave"
            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_save.png"
            tip: AppStrings.save
            enabled: !page.state.saving
            onClicked: page.state.save(field.text)
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: "white"
        ToolIcon {
            id: back
            objectName: "aboEditBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_back.png"
            onClicked: page.close()
        }
        Text {
            objectName: "aboEditTitle"
            anchors.left: back.right
            anchors.right: saveSlot.left
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: page.state.title
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        Item {
            id: saveSlot
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            Loader {
                active: !page.state.viewingOther
                sourceComponent: saveButton
            }
            Loader {
                active: page.state.viewingOther
                sourceComponent: PermissionGate {
                    objectName: "aboEditSaveGate"
                    rule: "changeABO"
                    label: "[AboEdit]"
                    content: saveButton
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#EEEEEE"
        }
    }

    Text {
        id: timeLine
        objectName: "aboEditTime"
        visible: text !== ""
        anchors.top: bar.bottom
        anchors.topMargin: visible ? 8 : 0
        x: 16
        height: visible ? implicitHeight : 0
        text: page.state.timeLine
        color: "grey"
        font.pixelSize: 12
    }

    ScrollView {
        anchors.top: timeLine.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8

        TextArea {
            id: field
            objectName: "aboEditField"
            text: page.state.content
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 16
            background: null
            focus: true
        }
    }

    NewlineGuard {
        target: field
    }

    Component.onCompleted: field.forceActiveFocus()
}
