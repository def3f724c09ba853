import QtQuick
import QtQuick.Controls
import Marlowfen

// The todo items of one team: a fixed-height row per item with its state, opening an item in the editor,
// finishing, deleting and clearing items, and searching them.
Rectangle {
    id: page
    objectName: "teamTodoTodoPage"
    color: AppTheme.pageBackground

    property var teamId: 0
    property var team: null

    signal closed(var value)

    readonly property TeamTodoTodoPageState state: TeamTodoTodoPageState {
        teamId: page.teamId
        team: page.team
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

    Connections {
        target: page.state
        function onToastRequested(message) { AppToast.show(page, message) }
        function onEditorRequested(teamId, todo) {
            const frame = PageNavigation.pushFullScreenPage(page, "TeamTodoEditPage", { teamId: teamId, todo: todo })
            const opened = frame ? (frame.content !== undefined ? frame.content : frame) : null
            if (opened && opened.closed)
                opened.closed.connect(() => page.state.editorClosed())
        }
        function onConfirmRequested(title, text) { confirm.ask(title, text, true) }
        function onAlertRequested(title, text) { alert.ask(title, text, false) }
        function onMenuReady(entries) { menu.show(entries) }
        function onScrollToRequested(row) {
            if (!list.visible)
                return
            const top = list.originY
            const last = Math.max(top, top + list.contentHeight - list.height)
            scrollAnimation.to = Math.min(top + row * page.state.rowExtent, last)
            scrollAnimation.restart()
        }
        function onRefreshEnded() { list.refreshing = false }
    }

    NumberAnimation {
        id: scrollAnimation
        objectName: "teamTodoScroll"
        target: list
        property: "contentY"
        duration: 250
        // Ease-out; set here since the linter of this Qt does not know the easing group.
        Component.onCompleted: scrollAnimation.easing.type = Easing.OutQuad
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

    Column {
        id: top
        width: parent.width

        Rectangle {
            objectName: "teamTodoTodoHeader"
            width: parent.width
            height: 52
            color: "white"
            Row {
                id: lead
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                ToolIcon {
                    objectName: "teamTodoTodoBack"
                    source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_back.png"
                    onClicked: page.close()
                }
                Text {
                    objectName: "teamTodoTodoCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.state.countText
                    color: "#666666"
                    font.pixelSize: 14
                }
            }
            Text {
                objectName: "teamTodoTodoTitle"
                anchors.centerIn: parent
                width: Math.max(0, parent.width - 2 * Math.max(actions.width, lead.width) - 8)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                text: page.state.title
                font.pixelSize: AppTheme.appBarTitleSize
                font.weight: AppTheme.appBarTitleWeight
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                ToolIcon {
                    objectName: "teamTodoTodoSearch"
                    source: "qrc:/qt/qml/Marlowfen/assets/ui/search_icon.png"
                    tip: AppStrings.search
                    onClicked: searchDialog.open()
                }
                ToolIcon {
                    objectName: "teamTodoTodoAdd"
                    source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_add.png"
                    tip: AppStrings.addTodo
                    onClicked: page.state.addTodo()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#EEEEEE"
            }
        }

        OfflineBanner {
            visible: page.state.offline
            height: visible ? implicitHeight : 0
        }
    }

    ListView {
        id: list
        objectName: "teamTodoTodoList"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: page.state.rows
        boundsBehavior: Flickable.DragOverBounds

        property bool refreshing: false

        onDragEnded: {
            if (contentY < originY - 64 && !refreshing) {
                refreshing = true
                page.state.refresh()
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
            Text {
                objectName: "teamTodoTodoEmpty"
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

        // Every row takes exactly the fixed extent: the search finds a row's offset from its position.
        delegate: Item {
            id: row
            required property int index
            required property string firstLine
            required property string iconSource
            required property string statusLine
            required property string textColor
            required property bool struck

            objectName: "todoRow_" + index
            width: ListView.view.width
            height: page.state.rowExtent

            Rectangle {
                y: 10
                width: parent.width
                height: 60
                color: area.pressed ? "#F2F2F2" : "white"

                MouseArea {
                    id: area
                    objectName: "todoRowArea_" + row.index
                    anchors.fill: parent
                    onClicked: page.state.tapRow(row.index)
                }
                Image {
                    id: icon
                    objectName: "todoRowIcon_" + row.index
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 35
                    height: 30
                    sourceSize: Qt.size(35, 30)
                    fillMode: Image.PreserveAspectFit
                    source: row.iconSource
                }
                Column {
                    anchors.left: icon.right
                    anchors.leftMargin: 10
                    anchors.right: more.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        objectName: "todoRowText_" + row.index
                        width: parent.width
                        text: row.firstLine === "" ? AppStrings.emptyContentParen : row.firstLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: row.textColor
                        font.strikeout: row.struck
                        font.pixelSize: 16
                    }
                    Text {
                        objectName: "todoRowStatus_" + row.index
                        width: parent.width
                        text: row.statusLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "grey"
                        font.pixelSize: 13
                    }
                }
                ToolButton {
                    id: more
                    objectName: "todoRowMore_" + row.index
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
            }
        }
    }

    TextInputDialog {
        id: searchDialog
        objectName: "teamTodoSearchDialog"
        title: AppStrings.searchContentTitle
        hint: AppStrings.caseSensitiveHint
        confirmLabel: AppStrings.search
        onFinished: result => {
            if (result !== null)
                page.state.search(result)
        }
    }

    TtdAlertDialog {
        id: confirm
        objectName: "teamTodoTodoConfirm"
        onAnswered: ok => page.state.answerConfirm(ok)
    }

    TtdAlertDialog {
        id: alert
        objectName: "teamTodoTodoAlert"
    }

    TtdMenuDialog {
        id: menu
        objectName: "teamTodoTodoMenu"
        onChosen: key => page.state.chooseMenu(key)
    }
}
