import QtQuick
import QtQuick.Controls
import Marlowfen

// The phone style: a title bar, the entries as white rows 10 apart, the version footer at the bottom.
Rectangle {
    id: list
    objectName: "mineEntryList"
    required property MinePageState state
    signal activated(Item item, string key)

    color: "#F2F2F2"

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        Text {
            objectName: "mineTitle"
            anchors.centerIn: parent
            text: AppStrings.tabMine
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: rows.height + 10
        clip: true
        Column {
            id: rows
            y: 10
            width: parent.width
            spacing: 10
            Repeater {
                model: list.state.entries
                delegate: Loader {
                    id: slot
                    required property var modelData
                    width: rows.width
                    // A gated entry takes no room until its check passes.
                    height: item ? item.height : 0
                    sourceComponent: modelData.gate === "" ? plainRow : gatedRow
                    Component {
                        id: plainRow
                        MineEntryRow {
                            id: plain
                            entry: slot.modelData
                            onTapped: list.activated(plain, slot.modelData.key)
                        }
                    }
                    Component {
                        id: gatedRow
                        PermissionGate {
                            objectName: "mineGate_" + slot.modelData.key
                            width: slot.width
                            height: implicitHeight
                            rule: slot.modelData.gate
                            label: "[Mine]"
                            content: Component {
                                MineEntryRow {
                                    id: gated
                                    entry: slot.modelData
                                    onTapped: list.activated(gated, slot.modelData.key)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    MineVersionFooter {
        id: footer
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: parent.width
        state: list.state
    }
}
