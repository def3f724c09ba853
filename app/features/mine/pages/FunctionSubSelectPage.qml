import QtQuick
import QtQuick.Controls
import Marlowfen

// The profession picker's item page: tick up to `maximum` items; OK answers them, Back answers nothing.
Rectangle {
    id: page
    objectName: "functionSubSelectPage"
    color: AppTheme.pageBackground

    property string title
    property var items: []
    property int maximum: 1
    // "name%code" pieces joined by "-", or null.
    signal closed(var result)

    readonly property FunctionSubSelectState state: subState
    FunctionSubSelectState {
        id: subState
        items: page.items
        maximum: page.maximum
        onToastRequested: message => AppToast.show(page, message)
    }

    property bool leaving: false
    function close(result) {
        if (leaving)
            return
        leaving = true
        page.closed(result === undefined ? null : result)
        for (let it = page.parent; it; it = it.parent) {
            if (typeof it.pop === "function" && it.depth !== undefined) {
                it.pop()
                return
            }
        }
    }

    PickerBar {
        id: bar
        width: parent.width
        title: page.title
        namePrefix: "functionSubSelect"
        onBack: page.close()
        onConfirmed: {
            const answer = subState.answer()
            page.close(answer === "" ? null : answer)
        }
    }

    ListView {
        objectName: "functionSubSelectRows"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: subState.items
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: item
            required property int index
            required property var modelData
            objectName: "functionSubSelectItem_" + index
            width: ListView.view.width
            height: 48
            onClicked: subState.tap(index)
            background: Rectangle {
                color: item.down ? "#F2F2F2" : "white"
            }
            contentItem: Row {
                spacing: 8
                CheckBox {
                    objectName: "functionSubSelectTick_" + item.index
                    anchors.verticalCenter: parent.verticalCenter
                    checked: subState.ticked.indexOf(item.index) >= 0
                    // The row takes the tap; the box only shows the tick.
                    enabled: false
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: item.modelData.name
                    color: AppTheme.titleMediumColor
                    font.pixelSize: 15
                }
            }
        }
    }
}
