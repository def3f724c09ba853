import QtQuick
import Marlowfen

// One row of the chat page's list: a date chip, or the time line above the sender's avatar (with its score badge),
// the sender's name in rooms, the bubble with its tail and, under an own message, the send state.
Item {
    id: row

    required property string messageId
    required property int kind
    required property bool isDate
    required property string body
    required property string timeText
    required property bool outgoing
    required property string avatarUrl
    required property string badge
    required property string senderName
    required property string stateMark
    required property bool canRetry
    required property bool longPress
    required property var content

    // The widest box: 72 % of the window, never more than 620 px.
    property real windowWidth: 400
    property string retryText: ""
    readonly property real maxBoxWidth: Math.min(windowWidth * 0.72, 620)
    readonly property bool media: kind === 7 || kind === 24
    // How far the tail stands out of the box.
    readonly property real tailOutside: 11

    signal retryTapped(string messageId)
    signal avatarTapped(string messageId)
    signal imageTapped(string messageId)
    signal videoTapped(string messageId)
    // The box's top-left corner in window coordinates and its size.
    signal longPressed(string messageId, real x, real y, real width, real height)

    objectName: "bubble_" + messageId
    width: ListView.view ? ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin : 400
    height: isDate ? dateChip.height + 8 : column.height

    Rectangle {
        id: dateChip
        objectName: "bubbleDate_" + row.messageId
        visible: row.isDate
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: dateText.implicitWidth + 16
        height: dateText.implicitHeight + 6
        radius: 10
        color: "#E6E6E6"
        Text {
            id: dateText
            anchors.centerIn: parent
            text: row.body
            textFormat: Text.PlainText
            color: "#616161"
            font.pointSize: 11
        }
    }

    Column {
        id: column
        visible: !row.isDate
        width: parent.width

        Item {
            width: parent.width
            height: timeLine.height + 6
            Text {
                id: timeLine
                objectName: "bubbleTime_" + row.messageId
                y: 3
                anchors.horizontalCenter: parent.horizontalCenter
                // An empty time keeps its line.
                height: fontMetrics.height
                text: row.timeText
                color: "#979797"
                font.pointSize: 10
            }
            FontMetrics {
                id: fontMetrics
                font.pointSize: 10
            }
        }

        // The avatar at the row's side, the box 18 px from it (the tail's 11 px lie in that gap).
        Item {
            id: line
            width: parent.width
            height: Math.max(avatarSlot.height, bubbleColumn.height)

            Item {
                id: avatarSlot
                x: row.outgoing ? line.width - 32 : 0
                width: 32
                height: 32
                CachedAvatar {
                    objectName: "bubbleAvatar_" + row.messageId
                    url: row.avatarUrl
                    radius: 15
                    backgroundColor: "#2196F3"
                }
                Rectangle {
                    objectName: "bubbleBadge_" + row.messageId
                    visible: row.badge !== ""
                    x: 30 + 2 - width
                    y: 30 + 2 - height
                    width: row.outgoing ? 15 : 16
                    height: 13
                    radius: 5
                    color: "#38BE55"
                    Text {
                        anchors.centerIn: parent
                        text: row.badge
                        color: "black"
                        font.pointSize: 9
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !row.outgoing
                    onClicked: row.avatarTapped(row.messageId)
                }
            }

            Column {
                id: bubbleColumn
                x: row.outgoing ? line.width - 32 - 18 + row.tailOutside - width
                                : 30 + 18 - row.tailOutside
                spacing: 0
                Text {
                    objectName: "bubbleName_" + row.messageId
                    visible: row.senderName !== ""
                    x: row.tailOutside
                    text: row.senderName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, row.maxBoxWidth)
                    color: "#191A1B"
                    font.pointSize: 13
                }
                Item {
                    width: box.width + row.tailOutside
                    height: box.height + 8

                    BubbleBackground {
                        objectName: "bubbleShape_" + row.messageId
                        y: 4
                        width: parent.width
                        height: box.height
                        own: row.outgoing
                        color: row.outgoing ? "#0694F5" : "#00FF00"
                    }

                    Item {
                        id: box
                        objectName: "bubbleBox_" + row.messageId
                        x: row.outgoing ? 0 : row.tailOutside
                        y: 4
                        readonly property real padH: row.media ? 4 : 12
                        readonly property real padV: row.media ? 4 : 9
                        width: Math.min(row.maxBoxWidth, Math.max(content.implicitWidth, stateLine.width) + 2 * padH)
                        height: content.height + (stateLine.visible ? 2 + stateLine.height : 0) + 2 * padV

                        MessageContent {
                            id: content
                            x: row.outgoing ? parent.width - box.padH - width : box.padH
                            y: box.padV
                            content: row.content
                            messageId: row.messageId
                            outgoing: row.outgoing
                            maxWidth: row.maxBoxWidth - 2 * box.padH
                            onImageTapped: (id) => row.imageTapped(id)
                            onVideoTapped: (id) => row.videoTapped(id)
                            onHeld: {
                                if (!row.longPress)
                                    return
                                const at = box.mapToItem(null, 0, 0)
                                row.longPressed(row.messageId, at.x, at.y, box.width, box.height)
                            }
                        }

                        Row {
                            id: stateLine
                            objectName: "bubbleState_" + row.messageId
                            visible: row.outgoing
                            property string mark: row.stateMark
                            anchors.right: parent.right
                            anchors.rightMargin: box.padH
                            y: content.y + content.height + 2
                            spacing: 3
                            Item {
                                width: 12
                                height: 12
                                anchors.verticalCenter: parent.verticalCenter
                                Rectangle {
                                    visible: row.stateMark === "failed" || row.stateMark === "withdrawn"
                                    anchors.fill: parent
                                    radius: 6
                                    color: row.stateMark === "failed" ? "#F5222D" : "transparent"
                                    border.width: row.stateMark === "withdrawn" ? 1 : 0
                                    border.color: Qt.rgba(1, 1, 1, 0.7)
                                    Text {
                                        anchors.centerIn: parent
                                        text: "!"
                                        color: row.stateMark === "failed" ? "white" : Qt.rgba(1, 1, 1, 0.7)
                                        font.pixelSize: 9
                                        font.bold: true
                                    }
                                }
                                Text {
                                    visible: !(row.stateMark === "failed" || row.stateMark === "withdrawn")
                                    anchors.centerIn: parent
                                    text: row.stateMark === "read" ? "✓✓" : row.stateMark === "unread" ? "✓" : "◷"
                                    color: Qt.rgba(1, 1, 1, 0.7)
                                    font.pixelSize: 11
                                }
                            }
                            Text {
                                objectName: "bubbleRetry_" + row.messageId
                                visible: row.canRetry
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.retryText
                                color: "#F5222D"
                                font.pointSize: 9
                            }
                            TapHandler {
                                enabled: row.canRetry
                                onTapped: row.retryTapped(row.messageId)
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            z: -1
                            enabled: row.longPress
                            onPressAndHold: {
                                const at = box.mapToItem(null, 0, 0)
                                row.longPressed(row.messageId, at.x, at.y, box.width, box.height)
                            }
                        }
                    }
                }
            }
        }
    }
}
