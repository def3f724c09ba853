import QtQuick
import QtQuick.Controls
import Marlowfen

// The desktop story tab: five entries at an adjustable width, the splitter, and a pane of its own whose root page
// is the own story tab; an entry opens its page over that root, and closing it may reload the member.
Rectangle {
    id: pane
    objectName: "storyDesktopPane"
    color: "#F2F2F2"

    readonly property StoryDesktopPaneState state: paneState

    StoryDesktopPaneState {
        id: paneState
        split.windowWidth: pane.Window.width
    }

    // The result the open entry page gave before it closed (null for none).
    property var openResult: null
    property int openToken: 0

    // An entry tapped while the pane's pages slide opens once they stand still.
    property string waitingKey: ""

    function openEntry(key) {
        if (!navigator)
            return
        if (navigator.busy) {
            waitingKey = key
            return
        }
        const token = paneState.open(key)
        if (token === 0)
            return
        // The counter has moved on: the page popped here changes nothing when it goes.
        navigator.pop(null, StackView.Immediate)
        const target = paneState.pageOf(key)
        openResult = null
        openToken = token
        const opened = navigator.openPage(target.page, target.properties)
        if (!opened) {
            openToken = 0
            paneState.pageClosed(token, null)
            return
        }
        if (opened.closed)
            opened.closed.connect(result => {
                if (pane.openToken === token)
                    pane.openResult = result
            })
    }

    Row {
        anchors.fill: parent

        Rectangle {
            id: list
            objectName: "storyEntryList"
            width: paneState.split.shownWidth
            height: parent.height
            color: "white"

            Column {
                width: parent.width
                Text {
                    objectName: "storyPaneHeader"
                    x: 16
                    width: parent.width - 32
                    height: 52
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: AppStrings.tabStory
                    font.bold: true
                    font.pixelSize: 16
                    color: AppTheme.listText
                }
                Rectangle { width: parent.width; height: 1; color: AppTheme.divider }
                Repeater {
                    model: paneState.entries
                    delegate: Rectangle {
                        id: entry
                        required property var modelData
                        readonly property bool selected: paneState.selectedKey === modelData.key
                        objectName: "storyEntry_" + modelData.key
                        width: list.width
                        height: 48
                        color: selected ? "#EDF4FF" : "transparent"
                        Behavior on color { ColorAnimation { duration: 200 } }

                        Rectangle {
                            id: badge
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22
                            height: 22
                            radius: 4
                            color: "#008ED6"
                            StoryEntryIcon {
                                anchors.centerIn: parent
                                name: entry.modelData.icon
                                size: 15
                            }
                        }
                        Text {
                            objectName: "storyEntryLabel_" + entry.modelData.key
                            anchors.left: badge.right
                            anchors.leftMargin: 10
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 14
                            font.bold: entry.selected
                            color: entry.selected ? "#0694F5" : AppTheme.listText
                        }
                        TapHandler { onTapped: pane.openEntry(entry.modelData.key) }
                    }
                }
            }
        }

        DesktopSplitter {
            objectName: "storySplitter"
            height: parent.height
            onDragged: dx => paneState.split.drag(dx)
        }

        DesktopPaneNavigator {
            id: navigator
            objectName: "storyPaneNavigator"
            width: pane.width - list.width - 6
            height: parent.height
            rootPageKey: "desktop-story-root"
            // Pages slide in from the side; they must not pass over the entry list.
            clip: true
            child: Component { StoryPage { embedded: true } }
            onBusyChanged: {
                if (!busy && pane.waitingKey !== "") {
                    const key = pane.waitingKey
                    pane.waitingKey = ""
                    pane.openEntry(key)
                }
            }
            // Back at the root page: the open entry's page has closed.
            onDepthChanged: {
                if (depth === 1 && pane.openToken !== 0) {
                    const token = pane.openToken
                    pane.openToken = 0
                    paneState.pageClosed(token, pane.openResult)
                }
            }
        }
    }
}
