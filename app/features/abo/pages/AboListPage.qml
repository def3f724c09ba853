import QtQuick
import QtQuick.Controls
import Marlowfen

// The notes of one plate of one member: paged, searched, and on the own plates selected, deleted and crossed out.
// Full page (routed) or embedded in the ABO home page's pane (a 48 px header).
Rectangle {
    id: page
    objectName: "aboListPage"
    color: AppTheme.pageBackground

    property var plate: undefined
    property var username: undefined
    property bool embedded: false

    readonly property AboListPageState state: AboListPageState {
        plate: page.plate
        username: page.username === undefined || page.username === null ? "" : page.username
        addAllowed: addGate.item ? addGate.item.allowed : false
    }

    // The nearest page stack around the page.
    function close() {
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
        function onEditorRequested(item) {
            PageNavigation.pushFullScreenPage(page, "AboEditPage",
                                              { plate: page.state.plate, item: item, username: page.state.username })
        }
        function onScrollToRequested(row) {
            const top = list.originY
            const last = Math.max(top, top + list.contentHeight - list.height)
            scrollAnimation.to = Math.min(top + row * page.state.rowPitch, last)
            scrollAnimation.restart()
        }
        function onMenuReady(entries) {
            plateMenu.entries = entries
            plateMenu.open()
        }
        function onNavigationRequested(location) {
            // In the home page's pane the home stays below the next plate.
            if (page.embedded)
                AppRouter.push(location)
            else
                AppRouter.replace(location)
        }
        function onHappyTestRequested() {
            if (page.embedded)
                PageNavigation.pushFullScreenPage(page, "HappyTestPage", { reloadDashboardOnClose: true })
            else
                PageNavigation.replaceFullScreenPage("HappyTestPage", { reloadDashboardOnClose: true })
        }
        function onRefreshEnded() { list.refreshing = false }
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 200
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

    Row {
        id: toolbar
        objectName: "aboListToolbar"
        parent: page.embedded ? embeddedHeader : fullHeader
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        ToolIcon {
            objectName: "aboListSearch"
            source: "qrc:/qt/qml/Marlowfen/assets/ui/search_icon.png"
            tip: AppStrings.search
            onClicked: searchDialog.open()
        }
        Loader {
            objectName: "aboListAddSlot"
            active: !page.state.viewingOther
            sourceComponent: addButton
        }
        Loader {
            id: addGate
            active: page.state.viewingOther
            sourceComponent: PermissionGate {
                objectName: "aboListAddGate"
                rule: "changeABO"
                label: "[AboList]"
                content: addButton
            }
        }
        ToolIcon {
            objectName: "aboListMenu"
            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_menu.png"
            tip: AppStrings.plateNav
            onClicked: page.state.openMenu()
        }
    }

    Component {
        id: addButton
        ToolIcon {
            objectName: "aboListAdd"
            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_add.png"
            tip: AppStrings.add
            onClicked: PageNavigation.pushFullScreenPage(page, "AboEditPage",
                                                         { plate: page.state.plate, item: null,
                                                           username: page.state.username })
        }
    }

    Column {
        id: top
        width: parent.width

        Rectangle {
            id: fullHeader
            objectName: "aboListFullHeader"
            visible: !page.embedded
            width: parent.width
            height: visible ? 52 : 0
            color: "white"
            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                ToolIcon {
                    objectName: "aboListBack"
                    source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_back.png"
                    onClicked: page.close()
                }
                Text {
                    objectName: "aboListCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.state.countText
                    color: "#666666"
                    font.pixelSize: 14
                }
            }
            Text {
                objectName: "aboListTitle"
                anchors.centerIn: parent
                width: Math.max(0, parent.width - 2 * Math.max(toolbar.width, 110))
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: page.state.title
                font.pixelSize: AppTheme.appBarTitleSize
                font.weight: AppTheme.appBarTitleWeight
            }
        }

        Rectangle {
            id: embeddedHeader
            objectName: "aboListEmbeddedHeader"
            visible: page.embedded
            width: parent.width
            height: visible ? 48 : 0
            color: "white"
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: toolbar.width + 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    id: embeddedCount
                    objectName: "aboListEmbeddedCount"
                    visible: text !== ""
                    text: page.state.countText
                    color: "#666666"
                    font.pixelSize: 14
                }
                Text {
                    objectName: "aboListEmbeddedTitle"
                    width: parent.width - (embeddedCount.visible ? embeddedCount.width + 8 : 0)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: page.state.title
                    font.pixelSize: 17
                    font.bold: true
                }
            }
        }

        OfflineBanner {
            visible: page.state.offline
            height: visible ? implicitHeight : 0
        }

        Rectangle {
            objectName: "aboListMultiBar"
            visible: page.state.multiSelect
            width: parent.width
            height: visible ? 44 : 0
            color: "#333333"
            Row {
                anchors.fill: parent
                anchors.leftMargin: 4
                spacing: 4
                Row {
                    id: selectAll
                    anchors.verticalCenter: parent.verticalCenter
                    CheckBox {
                        objectName: "aboListSelectAll"
                        anchors.verticalCenter: parent.verticalCenter
                        checked: page.state.allSelected
                        onClicked: page.state.toggleSelectAll()
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppStrings.selectAll
                        color: "white"
                        font.pixelSize: 15
                        MouseArea {
                            anchors.fill: parent
                            onClicked: page.state.toggleSelectAll()
                        }
                    }
                }
                Item { width: Math.max(0, parent.width - selectAll.width - barButtons.width - 12); height: 1 }
                Row {
                    id: barButtons
                    anchors.verticalCenter: parent.verticalCenter
                    Repeater {
                        model: [
                            { name: "aboListCrossOut", text: "Cross Out", shown: page.state.canCrossOut },
                            { name: "aboListDelete", text: AppStrings.delete, shown: true },
                            { name: "aboListCancel", text: AppStrings.cancel, shown: true }
                        ]
                        delegate: ToolButton {
                            required property var modelData
                            objectName: modelData.name
                            visible: modelData.shown
                            contentItem: Text {
                                text: parent.modelData.text
                                color: "white"
                                font.pixelSize: 15
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: {
                                if (modelData.name === "aboListCrossOut")
                                    page.state.askCrossOut()
                                else if (modelData.name === "aboListDelete")
                                    page.state.askDelete()
                                else
                                    page.state.cancelMultiSelect()
                            }
                        }
                    }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "aboList"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        visible: !page.state.showEmpty
        model: page.state.rows
        boundsBehavior: Flickable.DragOverBounds

        property bool refreshing: false

        onContentYChanged: {
            if (count > 0 && contentY >= originY + contentHeight - height - page.state.loadMoreDistance)
                page.state.scrolledNearEnd()
        }
        onDragEnded: {
            if (contentY < originY - 64 && !refreshing) {
                refreshing = true
                page.state.refresh()
            }
        }

        header: Item {
            width: list.width
            height: list.refreshing ? 36 : 0
            BusyIndicatorDot {
                anchors.centerIn: parent
                visible: list.refreshing
            }
        }
        footer: Item {
            width: list.width
            height: page.state.loading && list.count > 0 ? 40 : 0
            BusyIndicatorDot {
                objectName: "aboListMoreIndicator"
                anchors.centerIn: parent
                visible: parent.height > 0
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property var itemId
            required property string content
            required property bool crossedOut
            required property bool selected
            required property string timeLabel
            required property string originIcon

            objectName: "aboRow_" + index
            width: ListView.view.width
            height: page.state.rowPitch

            Rectangle {
                y: 2
                width: parent.width
                height: 44
                color: "white"

                MouseArea {
                    objectName: "aboRowArea_" + row.index
                    anchors.fill: parent
                    onClicked: page.state.tapRow(row.index)
                    onPressAndHold: page.state.longPressRow(row.index)
                }

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8
                    CheckBox {
                        objectName: "aboRowCheck_" + row.index
                        visible: page.state.multiSelect
                        anchors.verticalCenter: parent.verticalCenter
                        checked: row.selected
                        onClicked: page.state.setRowSelected(row.index, checked)
                    }
                    Text {
                        objectName: "aboRowText_" + row.index
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (page.state.multiSelect ? 48 : 0)
                               - (origin.visible ? 30 : 0) - time.width - 16
                        text: row.content
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        color: row.crossedOut ? "#8B4513" : "black"
                        font.strikeout: row.crossedOut
                        font.pixelSize: 15
                    }
                    Image {
                        id: origin
                        objectName: "aboRowOrigin_" + row.index
                        visible: row.originIcon !== "" && status === Image.Ready
                        anchors.verticalCenter: parent.verticalCenter
                        source: row.originIcon
                        sourceSize: Qt.size(22, 22)
                        width: 22
                        height: 22
                    }
                    Text {
                        id: time
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.timeLabel
                        color: "grey"
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    Item {
        objectName: "aboListEmpty"
        visible: page.state.showEmpty
        anchors.top: top.bottom
        width: parent.width
        height: 320
        Text {
            objectName: "aboListEmptyText"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.state.emptyText
            color: "grey"
            font.pixelSize: 15
        }
        // The empty area can be pulled to refresh too.
        MouseArea {
            anchors.fill: parent
            property real pressY: 0
            onPressed: mouse => pressY = mouse.y
            onReleased: mouse => {
                if (mouse.y - pressY > 64)
                    page.state.refresh()
            }
        }
    }

    TextInputDialog {
        id: searchDialog
        objectName: "aboSearchDialog"
        title: AppStrings.aboSearchTitle
        hint: AppStrings.aboCaseSensitive
        confirmLabel: AppStrings.search
        onFinished: result => {
            if (result !== null)
                page.state.search(result)
        }
    }

    Popup {
        id: plateMenu
        objectName: "aboPlateMenu"
        parent: Overlay.overlay
        property var entries: []
        x: page.state.menuLeft(parent ? parent.width : 0)
        y: 60
        width: 200
        padding: 0
        modal: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // Escape reaches a popup only while it has the focus.
        focus: true
        background: Rectangle {
            color: "white"
            radius: 6
            border.color: "#DDDDDD"
        }
        contentItem: Column {
            Repeater {
                model: plateMenu.entries
                delegate: ItemDelegate {
                    id: entry
                    required property var modelData
                    objectName: "aboMenu_" + modelData.key
                    width: 200
                    height: 44
                    enabled: modelData.enabled
                    contentItem: Row {
                        spacing: 10
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            source: entry.modelData.icon
                            sourceSize: Qt.size(22, 22)
                            width: 22
                            height: 22
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.text
                            color: entry.modelData.enabled ? "black" : "#AAAAAA"
                            font.pixelSize: 15
                        }
                    }
                    onClicked: {
                        plateMenu.close()
                        page.state.chooseMenu(modelData.key)
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: deleteDialog
        objectName: "aboDeleteDialog"
        modal: true
        visible: page.state.dialog === "delete"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 360)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        property bool answered: false
        onOpened: answered = false
        onClosed: if (!answered) page.state.answerDelete(false)
        text: AppStrings.aboDeleteConfirmMsg
        textObjectName: "aboDeleteText"
        cancelObjectName: "aboDeleteCancel"
        okObjectName: "aboDeleteOk"
        onCancelClicked: { deleteDialog.answered = true; page.state.answerDelete(false) }
        onOkClicked: { deleteDialog.answered = true; page.state.answerDelete(true) }
    }

    ConfirmDialog {
        id: crossOutDialog
        objectName: "aboCrossOutDialog"
        modal: true
        visible: page.state.dialog === "crossOut"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 380)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        property bool answered: false
        onOpened: answered = false
        onClosed: if (!answered) page.state.answerCrossOut(0)
        text: AppStrings.aboFinishConfirmMsg
        textObjectName: "aboCrossOutText"
        okText: "Cross Out"
        cancelObjectName: "aboCrossOutCancel"
        okObjectName: "aboCrossOutConfirm"
        onCancelClicked: { crossOutDialog.answered = true; page.state.answerCrossOut(0) }
        onOkClicked: { crossOutDialog.answered = true; page.state.answerCrossOut(1) }
        extraButtons: DialogTextButton {
            objectName: "aboCrossOutDelete"
            text: AppStrings.aboDeleteDirect
            onClicked: { crossOutDialog.answered = true; page.state.answerCrossOut(2) }
        }
    }
}
