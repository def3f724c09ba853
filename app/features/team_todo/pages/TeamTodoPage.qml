import QtQuick
import QtQuick.Controls
import Marlowfen

// The member's teams: a row per team with its state, adding, clearing and deleting teams, and the team menu with
// rename and sharing. Full page, or embedded in the ABO home page's pane (a 48 px header).
Rectangle {
    id: page
    objectName: "teamTodoPage"
    color: AppTheme.pageBackground

    property bool embedded: false

    signal closed(var value)

    readonly property TeamTodoPageState state: TeamTodoPageState {
        addAllowed: addGate.allowed
    }

    // The nearest page stack around the page.
    function close() {
        page.closed(null)
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    // What the open prompt is for: its answer goes back to the state.
    Connections {
        target: page.state
        function onToastRequested(message) { AppToast.show(page, message) }
        function onTodoPageRequested(teamId, team) {
            const frame = PageNavigation.pushFullScreenPage(page, "TeamTodoTodoPage", { teamId: teamId, team: team })
            const opened = frame ? (frame.content !== undefined ? frame.content : frame) : null
            if (opened && opened.closed)
                opened.closed.connect(() => page.state.todoPageClosed())
        }
        function onPromptRequested(title, hint, initial) {
            prompt.title = title
            prompt.hint = hint
            prompt.initial = initial
            prompt.open()
        }
        function onConfirmRequested(title, text) { confirm.ask(title, text, true) }
        function onAlertRequested(title, text) { alert.ask(title, text, false) }
        function onMenuReady(entries) { menu.show(entries) }
        function onShareRequested(title, entries) { share.show(title, entries) }
        function onRefreshEnded() { list.refreshing = false }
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
            horizontalAlignment: Image.AlignHCenter
            verticalAlignment: Image.AlignVCenter
        }
    }

    PermissionGate {
        id: addGate
        objectName: "teamTodoAddGate"
        parent: page.embedded ? embeddedHeader : fullHeader
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        rule: "teamTodo:TTDAddTeam"
        label: "[TTD]"
        content: ToolIcon {
            objectName: "teamTodoAdd"
            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_add.png"
            tip: AppStrings.addTeam
            onClicked: page.state.addTeam()
        }
    }

    Column {
        id: top
        width: parent.width

        Rectangle {
            id: fullHeader
            objectName: "teamTodoFullHeader"
            visible: !page.embedded
            width: parent.width
            height: visible ? 52 : 0
            color: "white"
            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                ToolIcon {
                    objectName: "teamTodoBack"
                    source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_back.png"
                    onClicked: page.close()
                }
                Text {
                    objectName: "teamTodoCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.state.countText
                    color: "#666666"
                    font.pixelSize: 14
                }
            }
            Text {
                objectName: "teamTodoTitle"
                anchors.centerIn: parent
                width: Math.max(0, parent.width - 2 * 110)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: AppStrings.teamTodo
                font.pixelSize: AppTheme.appBarTitleSize
                font.weight: AppTheme.appBarTitleWeight
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#EEEEEE"
            }
        }

        Rectangle {
            id: embeddedHeader
            objectName: "teamTodoEmbeddedHeader"
            visible: page.embedded
            width: parent.width
            height: visible ? 48 : 0
            color: "white"
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 52
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    id: embeddedCount
                    objectName: "teamTodoEmbeddedCount"
                    visible: text !== ""
                    text: page.state.countText
                    color: "#666666"
                    font.pixelSize: 14
                }
                Text {
                    objectName: "teamTodoEmbeddedTitle"
                    width: parent.width - (embeddedCount.visible ? embeddedCount.width + 8 : 0)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: AppStrings.teamTodo
                    font.pixelSize: 17
                    font.bold: true
                }
            }
        }

        OfflineBanner {
            visible: page.state.offline
            height: visible ? implicitHeight : 0
        }
    }

    ListView {
        id: list
        objectName: "teamTodoList"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: editBar.top
        clip: true
        model: page.state.rows
        boundsBehavior: Flickable.DragOverBounds

        property bool refreshing: false

        onDragEnded: {
            if (contentY < originY - 64 && !refreshing) {
                refreshing = true
                page.state.refreshAll()
            }
        }

        header: Item {
            width: list.width
            height: list.refreshing ? 36 : (page.state.showEmpty ? 360 : 0)
            BusyIndicatorDot {
                anchors.top: parent.top
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                visible: list.refreshing
            }
            // Nothing held: the block can be pulled to refresh like the rows.
            Text {
                objectName: "teamTodoEmpty"
                visible: page.state.showEmpty && !list.refreshing
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.state.emptyText
                color: "grey"
                font.pixelSize: 15
            }
        }

        delegate: Rectangle {
            id: row
            required property int index
            required property string teamName
            required property bool deleted
            required property string iconSource
            required property string nameColor
            required property string subtitle

            objectName: "teamRow_" + index
            width: ListView.view.width
            height: page.state.rowHeight
            color: area.pressed ? "#F2F2F2" : "white"

            MouseArea {
                id: area
                objectName: "teamRowArea_" + row.index
                anchors.fill: parent
                onClicked: page.state.tapRow(row.index)
                onPressAndHold: page.state.longPressRow(row.index)
            }

            Image {
                id: folder
                objectName: "teamRowIcon_" + row.index
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 35
                height: 35
                sourceSize: Qt.size(35, 35)
                source: row.iconSource
            }
            Column {
                anchors.left: folder.right
                anchors.leftMargin: 10
                anchors.right: more.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    objectName: "teamRowName_" + row.index
                    width: parent.width
                    text: row.teamName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.nameColor
                    font.strikeout: row.deleted
                    font.pixelSize: 16
                }
                Text {
                    objectName: "teamRowSubtitle_" + row.index
                    width: parent.width
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "grey"
                    font.pixelSize: 13
                }
            }
            ToolButton {
                id: more
                objectName: "teamRowMore_" + row.index
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 40
                implicitHeight: 40
                contentItem: Image {
                    source: "qrc:/qt/qml/Marlowfen/assets/ui/more.png"
                    sourceSize: Qt.size(25, 25)
                    fillMode: Image.PreserveAspectFit
                    horizontalAlignment: Image.AlignHCenter
                    verticalAlignment: Image.AlignVCenter
                }
                onClicked: page.state.openMenu(row.index)
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 12
                width: parent.width - 12
                height: 1
                color: "#EEEEEE"
            }
        }
    }

    // Edit mode: Delete and Cancel.
    Rectangle {
        id: editBar
        objectName: "teamTodoEditBar"
        visible: page.state.editMode
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? 50 : 0
        color: "#333333"
        Row {
            anchors.fill: parent
            Repeater {
                model: [
                    { name: "teamTodoEditDelete", text: AppStrings.delete },
                    { name: "teamTodoEditCancel", text: AppStrings.cancel }
                ]
                delegate: ToolButton {
                    required property var modelData
                    objectName: modelData.name
                    width: editBar.width / 2
                    height: editBar.height
                    contentItem: Text {
                        text: parent.modelData.text
                        color: "white"
                        font.pixelSize: 15
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: {
                        if (modelData.name === "teamTodoEditDelete")
                            page.state.deleteFromEdit()
                        else
                            page.state.cancelEdit()
                    }
                }
            }
        }
    }

    TextInputDialog {
        id: prompt
        objectName: "teamTodoPrompt"
        confirmLabel: AppStrings.confirm
        onFinished: result => page.state.answerPrompt(result !== null, result === null ? "" : result)
    }

    TtdAlertDialog {
        id: confirm
        objectName: "teamTodoConfirm"
        onAnswered: ok => page.state.answerConfirm(ok)
    }

    TtdAlertDialog {
        id: alert
        objectName: "teamTodoAlert"
    }

    TtdMenuDialog {
        id: menu
        objectName: "teamTodoMenu"
        onChosen: key => page.state.chooseMenu(key)
    }

    TtdShareDialog {
        id: share
        objectName: "teamTodoShare"
        onAnswered: (ok, ticks) => page.state.answerShare(ok, ticks)
    }
}
