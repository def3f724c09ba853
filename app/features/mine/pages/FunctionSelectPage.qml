import QtQuick
import QtQuick.Controls
import Marlowfen

// The profession picker's first page: each category's name over its subcategories; a subcategory opens its items.
// An answer from the item page closes this page with the same answer; OK and Back close it with none.
Rectangle {
    id: page
    objectName: "functionSelectPage"
    color: AppTheme.pageBackground

    property int maximum: 1
    // "name%code" pieces joined by "-", or null.
    signal closed(var result)

    readonly property FunctionSelectState state: selectState
    FunctionSelectState {
        id: selectState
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

    function openSub(row) {
        const opened = PageNavigation.openPanePage(page, "FunctionSubSelectPage",
                                                   { title: row.name, items: row.items, maximum: page.maximum })
        const sub = opened && opened.content ? opened.content : opened
        if (sub)
            sub.closed.connect(answer => {
                if (answer !== null && answer !== undefined && answer !== "")
                    Qt.callLater(() => page.close(answer))
            })
    }

    PickerBar {
        id: bar
        width: parent.width
        title: AppStrings.jobChoiceOfFunction
        namePrefix: "functionSelect"
        onBack: page.close()
        onConfirmed: page.close()
    }

    BusyIndicator {
        objectName: "functionSelectLoading"
        anchors.centerIn: parent
        running: !selectState.loaded
        visible: running
    }

    ListView {
        objectName: "functionSelectRows"
        visible: selectState.loaded
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: selectState.rowCount
        ScrollBar.vertical: ScrollBar {}
        delegate: Loader {
            id: entry
            required property int index
            readonly property var row: selectState.rowAt(index)
            width: ListView.view.width
            sourceComponent: row.kind === "header" ? header : sub

            Component {
                id: header
                Text {
                    objectName: "functionSelectHeader_" + entry.index
                    width: entry.width
                    height: 36
                    leftPadding: 16
                    verticalAlignment: Text.AlignVCenter
                    text: entry.row.name
                    color: AppTheme.bodySmallColor
                    font.pixelSize: AppTheme.bodySmallSize
                    font.weight: Font.DemiBold
                }
            }
            Component {
                id: sub
                ItemDelegate {
                    objectName: "functionSelectSub_" + entry.index
                    width: entry.width
                    height: 48
                    onClicked: page.openSub(entry.row)
                    background: Rectangle {
                        color: parent.down ? "#F2F2F2" : "white"
                    }
                    contentItem: Item {
                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.row.name
                            color: AppTheme.titleMediumColor
                            font.pixelSize: 15
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "›"
                            color: AppTheme.bodySmallColor
                            font.pixelSize: 22
                        }
                    }
                }
            }
        }
    }
}
