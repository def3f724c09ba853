import QtQuick
import Marlowfen

// The desktop settings: a header bar, then the tiles in rows of three (a gated tile keeps its slot while its check
// has not passed) and the version footer.
Rectangle {
    id: content
    objectName: "mineSettingsContent"
    required property MinePageState state
    signal activated(Item item, string key)

    readonly property real tileWidth: state.tileWidth(width)
    color: "#F2F2F2"

    Rectangle {
        id: header
        width: parent.width
        height: 52
        color: "white"
        Text {
            objectName: "mineSettingsHeader"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: AppStrings.settings
            font.bold: true
            font.pixelSize: 18
            color: AppTheme.listText
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#E0E0E0" }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.height + 20
        clip: true
        Column {
            id: body
            y: 10
            x: 10
            width: content.width - 20
            spacing: 24
            Grid {
                id: grid
                objectName: "mineTileGrid"
                width: 3 * content.tileWidth + 20
                columns: 3
                spacing: 10
                Repeater {
                    model: content.state.tiles
                    delegate: Item {
                        id: slot
                        required property var modelData
                        objectName: "mineTileSlot_" + modelData.key
                        width: content.tileWidth
                        height: 104
                        Loader {
                            anchors.fill: parent
                            sourceComponent: slot.modelData.gate === "" ? plainTile : gatedTile
                        }
                        Component {
                            id: plainTile
                            MineSettingsTile {
                                id: plain
                                tile: slot.modelData
                                onTapped: content.activated(plain, slot.modelData.key)
                            }
                        }
                        Component {
                            id: gatedTile
                            PermissionGate {
                                objectName: "mineTileGate_" + slot.modelData.key
                                rule: slot.modelData.gate
                                label: "[Mine]"
                                content: Component {
                                    MineSettingsTile {
                                        id: gated
                                        tile: slot.modelData
                                        onTapped: content.activated(gated, slot.modelData.key)
                                    }
                                }
                            }
                        }
                    }
                }
            }
            MineVersionFooter {
                width: body.width
                state: content.state
            }
        }
    }
}
