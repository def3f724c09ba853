import QtQuick
import QtQuick.Controls
import Marlowfen

// The member's rooms and friends in three collapsible sections (centre rooms, group rooms, friends). An
// over-pull at the top syncs with the server; a tap opens a chat, a long press the details.
Rectangle {
    id: page
    objectName: "contactListPage"
    color: AppTheme.pageBackground

    readonly property ContactListPageState state: ContactListPageState {}
    // How far past the top a pull must go to sync.
    readonly property real pullDistance: 64

    Component.onCompleted: Qt.callLater(page.state.firstFrame)

    // The nearest page stack around the page.
    function close() {
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    component DashedDivider: Item {
        id: divider
        height: 1
        Repeater {
            model: Math.ceil(divider.width / 30)
            delegate: Rectangle {
                required property int index
                x: index * 30
                width: Math.min(20, divider.width - x)
                height: 1
                color: "#DDDDDD"
            }
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            objectName: "contactListBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "contactListTitle"
            anchors.centerIn: parent
            text: page.state.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    ListView {
        id: list
        objectName: "contactList"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        // Scrollable also when short, so the pull works on an empty page.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        model: page.state.empty ? null : page.state.rows
        // While a sync runs, the indicator keeps its place at the top.
        header: Item {
            width: list.width
            height: page.state.refreshing ? 44 : 0
        }
        onDragEnded: {
            if (contentY - originY < -page.pullDistance - headerItem.height)
                page.state.pull()
        }

        delegate: Item {
            id: row
            required property bool isHeading
            required property bool isNone
            required property bool expanded
            required property string sectionKey
            required property string entryId
            required property string title
            required property string avatarUrl
            required property string kind
            width: list.width
            height: isHeading ? (expanded ? 30 : 31) : (isNone ? 36 : 57)

            // A section's header: title left, chevron right (down when open).
            Rectangle {
                objectName: row.isHeading ? "contactSection_" + row.sectionKey : ""
                visible: row.isHeading
                property bool open: row.expanded
                width: parent.width
                height: 30
                color: "#9E9E9E"
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.title
                    color: "white"
                    font.pointSize: 12
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "›"
                    color: "white"
                    font.pixelSize: 20
                    rotation: row.expanded ? 90 : 0
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.state.toggle(row.sectionKey)
                }
            }
            DashedDivider {
                visible: row.isHeading && !row.expanded
                y: 30
                width: parent.width
            }

            Text {
                objectName: row.isNone ? "contactNone_" + row.sectionKey : ""
                visible: row.isNone
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                color: "grey"
            }

            Item {
                objectName: row.isHeading || row.isNone ? "" : "contactRow_" + row.entryId
                visible: !row.isHeading && !row.isNone
                anchors.fill: parent
                CachedAvatar {
                    id: avatar
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 20
                    url: row.avatarUrl
                    backgroundColor: row.kind === "friend" ? "#BBDEFB" : "transparent"
                    placeholder: Item {
                        Text {
                            anchors.centerIn: parent
                            // a person, a group of people, an institution building
                            text: row.kind === "friend" ? "\uD83D\uDC64"
                                                        : (row.kind === "groupRoom" ? "\uD83D\uDC65" : "\uD83C\uDFDB")
                            font.pixelSize: 20
                            color: "#607D8B"
                        }
                        Image {
                            anchors.fill: parent
                            source: "qrc:/qt/qml/Marlowfen/assets/ui/"
                                    + (row.kind === "groupRoom" ? "avatar_group.png" : "avatar_center.png")
                            sourceSize: Qt.size(120, 120)
                        }
                    }
                }
                Text {
                    objectName: row.isHeading || row.isNone ? "" : "contactName_" + row.entryId
                    anchors.left: avatar.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pointSize: 14
                    color: "#212121"
                }
                DashedDivider {
                    anchors.bottom: parent.bottom
                    width: parent.width
                }
                MouseArea {
                    objectName: row.isHeading || row.isNone ? "" : "contactTap_" + row.entryId
                    anchors.fill: parent
                    onClicked: page.state.tap(row.entryId, row.title, row.kind)
                    onPressAndHold: page.state.longPress(row.entryId, row.kind)
                }
            }
        }
    }

    // Nothing to list: the people outline, "No contacts" or the failed sync's text, and the pull hint.
    Column {
        objectName: "contactListEmpty"
        visible: page.state.empty
        y: bar.height + 8 + (list.contentY < list.originY ? list.originY - list.contentY : 0)
        width: parent.width
        height: 400
        spacing: 8
        topPadding: 120
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\uD83D\uDC65" // a people outline
            font.pixelSize: 64
            color: "#BDBDBD"
        }
        Text {
            objectName: "contactListEmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width - 32)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.state.emptyText
            font.pointSize: 15
            color: "#424242"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.state.pullText
            font.pointSize: 12
            color: "grey"
        }
    }

    BusyIndicator {
        objectName: "contactListRefreshing"
        visible: page.state.refreshing
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
        y: bar.height + 4
        width: 36
        height: 36
    }
}
