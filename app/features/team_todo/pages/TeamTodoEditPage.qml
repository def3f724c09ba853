import QtQuick
import QtQuick.Controls
import Marlowfen

// The editor of one todo: new, editable, or read-only while done or held open by another member.
Rectangle {
    id: page
    objectName: "teamTodoEditPage"
    color: "white"

    property var teamId: 0
    property var todo: null

    signal closed(var value)

    readonly property TeamTodoEditState state: TeamTodoEditState {
        teamId: page.teamId
        todo: page.todo
    }

    // The nearest page stack around the page; the state stops following the controller first.
    function close(saved) {
        page.state.close()
        page.closed(saved === true)
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    Connections {
        target: page.state
        function onToastRequested(message) { AppToast.show(page, message) }
        function onCloseRequested(saved) { page.close(saved) }
        function onContentReplaced(text) {
            field.text = text
            field.cursorPosition = field.length
        }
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

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: "white"
        ToolIcon {
            id: back
            objectName: "teamTodoEditBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_back.png"
            onClicked: page.close(false)
        }
        Text {
            objectName: "teamTodoEditTitle"
            anchors.left: back.right
            anchors.right: save.left
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: page.state.title
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        ToolIcon {
            id: save
            objectName: "teamTodoEditSave"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: !page.state.readOnly
            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_save.png"
            tip: AppStrings.save
            enabled: !page.state.saving
            onClicked: page.state.save(field.text)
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
        objectName: "teamTodoEditTime"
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
            objectName: "teamTodoEditField"
            text: page.state.content
            readOnly: page.state.readOnly
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 16
            color: page.state.readOnly ? "grey" : "black"
            placeholderText: ""
            background: null
        }
    }

    NewlineGuard {
        target: field
    }

    // After the first frame: the read-only notice.
    Component.onCompleted: Qt.callLater(page.state.shown)
}
