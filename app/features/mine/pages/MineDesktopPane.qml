import QtQuick
import Marlowfen

// The desktop style: the section list at its adjustable width, the splitter, and the chosen section's content in a
// pane navigator of its own, so pages opened from it stay in the pane.
Rectangle {
    id: pane
    objectName: "mineDesktopPane"
    required property MinePageState state
    signal activated(Item item, string key)

    color: "#F2F2F2"

    Row {
        anchors.fill: parent

        Rectangle {
            id: sectionList
            objectName: "mineSectionList"
            width: pane.state.split.shownWidth
            height: parent.height
            color: "white"

            Column {
                width: parent.width
                Text {
                    objectName: "mineSectionHeader"
                    x: 16
                    height: 52
                    verticalAlignment: Text.AlignVCenter
                    text: AppStrings.tabMine
                    font.bold: true
                    font.pixelSize: 18
                    color: AppTheme.listText
                }
                Rectangle { width: parent.width; height: 1; color: AppTheme.divider }
                Repeater {
                    model: pane.state.sections
                    delegate: Loader {
                        id: slot
                        required property var modelData
                        width: sectionList.width
                        height: item ? item.height : 0
                        sourceComponent: modelData.gate === "" ? plainTile : gatedTile
                        Component {
                            id: plainTile
                            MineSectionTile { section: slot.modelData; state: pane.state }
                        }
                        Component {
                            id: gatedTile
                            PermissionGate {
                                objectName: "mineSectionGate_" + slot.modelData.key
                                width: slot.width
                                height: implicitHeight
                                rule: slot.modelData.gate
                                label: "[Mine]"
                                content: Component { MineSectionTile { section: slot.modelData; state: pane.state } }
                            }
                        }
                    }
                }
            }
        }

        DesktopSplitter {
            height: parent.height
            onDragged: dx => pane.state.split.drag(dx)
        }

        Loader {
            id: content
            objectName: "mineDesktopContent"
            width: pane.width - sectionList.width - 6
            height: parent.height
            property string key: pane.state.selectedKey
            sourceComponent: navigator
            // Another section: a fresh navigator, pages opened in the old one included.
            onKeyChanged: {
                active = false
                active = true
            }
        }
    }

    Component {
        id: navigator
        DesktopPaneNavigator {
            rootPageKey: "desktop-pane-root"
            // Pages slide in from the side; they must not pass over the section list.
            clip: true
            child: {
                switch (pane.state.selectedKey) {
                case "rule": return rules
                case "video": return video
                case "ebook": return ebook
                default: return settings
                }
            }
        }
    }
    Component { id: rules; TvRulePage { embedded: true } }
    Component { id: video; VideoManagePage { embedded: true } }
    Component { id: ebook; EbookListPage { embedded: true } }
    Component {
        id: settings
        MineSettingsContent {
            state: pane.state
            onActivated: (item, key) => pane.activated(item, key)
        }
    }
}
