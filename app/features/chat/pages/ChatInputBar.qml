import QtQuick
import QtQuick.Controls
import Marlowfen

// The chat page's input bar: emoji and more buttons, the text field (or hold-to-talk) and the send/voice
// button. Emoji stay tokens in the field's text; a picture is laid over each, whose characters the highlighter
// makes invisible and exactly one picture wide.
Rectangle {
    id: bar
    objectName: "chatInputBar"

    required property ChatPageState chat
    readonly property string assets: "qrc:/qt/qml/Marlowfen/assets/ui/"
    readonly property var texts: chat.barTexts

    // The panels take the keyboard's place.
    function dropFocus() {
        bar.forceActiveFocus()
    }

    readonly property real implicitBarHeight: content.height + 8
    height: implicitBarHeight
    color: "white"

    Rectangle {
        width: parent.width
        height: 1
        color: "#E0E0E0"
    }

    component BarButton: Item {
        id: button
        property string icon
        property string tip
        property bool grey: !bar.chat.canChat
        signal tapped
        width: 38
        height: 38
        Image {
            anchors.centerIn: parent
            width: 26
            height: 26
            source: bar.assets + button.icon
            sourceSize: Qt.size(78, 78)
            opacity: button.grey ? 0.4 : (button.enabled ? 1 : 0.5)
        }
        // A press dismisses the tip until the pointer leaves: the panel it opens sits where the tip shows.
        property bool tipDismissed: false
        ToolTip.text: button.tip
        ToolTip.visible: area.containsMouse && !button.tipDismissed
        ToolTip.delay: 600
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onPressed: button.tipDismissed = true
            onContainsMouseChanged: if (!containsMouse) button.tipDismissed = false
            onClicked: button.tapped()
        }
    }

    Item {
        id: content
        x: 4
        y: 4
        width: parent.width - 8
        height: Math.max(38, middle.height)

        BarButton {
            id: emojiButton
            objectName: "chatEmojiButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: "ic_input_smile.png"
            tip: bar.texts.emojis
            onTapped: bar.chat.onEmojiTap()
        }
        BarButton {
            id: moreButton
            objectName: "chatMoreButton"
            anchors.left: emojiButton.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "ic_input_more.png"
            tip: bar.texts.more
            onTapped: bar.chat.onMoreTap()
        }

        Item {
            id: middle
            anchors.left: moreButton.right
            anchors.right: sendButton.left
            anchors.rightMargin: 2
            anchors.verticalCenter: parent.verticalCenter
            height: bar.chat.voiceMode ? 36 : fieldBox.height

            Rectangle {
                id: fieldBox
                objectName: "chatFieldBox"
                visible: !bar.chat.voiceMode
                width: parent.width
                height: 2 * metrics.height + 12
                radius: 5
                border.color: "#BDBDBD"
                color: "white"

                FontMetrics {
                    id: metrics
                    font: edit.font
                }

                Flickable {
                    id: flick
                    anchors.fill: parent
                    anchors.margins: 6
                    clip: true
                    contentWidth: width
                    contentHeight: edit.contentHeight
                    boundsBehavior: Flickable.StopAtBounds
                    function ensureVisible(r) {
                        if (contentY >= r.y)
                            contentY = r.y
                        else if (contentY + height <= r.y + r.height)
                            contentY = r.y + r.height - height
                    }

                    TextEdit {
                        id: edit
                        objectName: "chatInput"
                        property bool syncing: false
                        // Bumped after every layout, so the pictures find their tokens again.
                        property int layoutSerial: 0
                        width: flick.width
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font.pointSize: 15
                        color: "black"
                        selectByMouse: true
                        persistentSelection: true
                        onCursorRectangleChanged: flick.ensureVisible(cursorRectangle)
                        onContentHeightChanged: layoutSerial++
                        onWidthChanged: layoutSerial++

                        function takeValue() {
                            syncing = true
                            if (text !== bar.chat.input.text)
                                text = bar.chat.input.text
                            const start = bar.chat.input.selectionStart
                            const end = bar.chat.input.selectionEnd
                            if (start >= 0 && end >= 0)
                                select(start, end)
                            syncing = false
                            layoutSerial++
                        }

                        onTextChanged: {
                            if (!syncing)
                                bar.chat.memberEdited(text, selectionStart, selectionEnd)
                            layoutSerial++
                        }
                        onSelectionStartChanged: if (!syncing && activeFocus) bar.chat.input.setSelection(selectionStart, selectionEnd)
                        onSelectionEndChanged: if (!syncing && activeFocus) bar.chat.input.setSelection(selectionStart, selectionEnd)
                        onActiveFocusChanged: if (activeFocus) bar.chat.input.setSelection(selectionStart, selectionEnd)
                        Keys.onReturnPressed: event => {
                            if (event.modifiers & Qt.ShiftModifier) {
                                event.accepted = false
                                return
                            }
                            bar.chat.send()
                        }
                        Keys.onEnterPressed: bar.chat.send()

                        EmojiHighlighter {
                            textDocument: edit.textDocument
                        }

                        Repeater {
                            model: bar.chat.input.pictures
                            delegate: Image {
                                required property var modelData
                                required property int index
                                readonly property rect at: edit.layoutSerial >= 0 ? edit.positionToRectangle(modelData.start)
                                                                                 : Qt.rect(0, 0, 0, 0)
                                objectName: "chatInputPicture_" + index
                                x: at.x
                                y: at.y + at.height / 2 - 15
                                width: 30
                                height: 30
                                fillMode: Image.PreserveAspectFit
                                sourceSize: Qt.size(72, 72)
                                source: modelData.source
                            }
                        }

                        Text {
                            objectName: "chatInputHint"
                            visible: edit.text === "" && edit.preeditText === ""
                            text: bar.texts.inputHint
                            color: "#9E9E9E"
                            font: edit.font
                        }
                    }
                }
                Connections {
                    target: bar.chat.input
                    function onReplaced() {
                        Qt.callLater(edit.takeValue)
                    }
                }
                Component.onCompleted: edit.takeValue()
            }

            // Hold to talk: the long press records, its release sends, a cancelled press drops the clip.
            Rectangle {
                objectName: "chatHoldToTalk"
                visible: bar.chat.voiceMode
                width: parent.width
                height: 36
                radius: 5
                border.color: "#BDBDBD"
                color: bar.chat.recording ? "#BBDEFB" : "white"
                Text {
                    objectName: "chatHoldToTalkText"
                    anchors.fill: parent
                    anchors.margins: 4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPointSize: 8
                    text: bar.chat.recording ? bar.texts.recordingTip : bar.texts.holdToTalk
                    color: "#424242"
                }
                MouseArea {
                    id: talk
                    objectName: "chatHoldToTalkArea"
                    property bool holding: false
                    anchors.fill: parent
                    pressAndHoldInterval: 500
                    onPressAndHold: {
                        holding = true
                        bar.chat.startRecording()
                    }
                    onReleased: {
                        if (holding)
                            bar.chat.stopRecording()
                        holding = false
                    }
                    onCanceled: {
                        if (holding)
                            bar.chat.cancelRecording()
                        holding = false
                    }
                }
            }
        }

        BarButton {
            id: sendButton
            objectName: "chatSendButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            property string kind: bar.chat.sendIcon
            icon: "ic_input_" + kind + ".png"
            tip: bar.texts.send
            enabled: bar.chat.sendEnabled
            onTapped: bar.chat.onSendOrVoiceTap()
        }
    }

    Connections {
        target: bar.chat
        function onDropFocus() {
            bar.dropFocus()
        }
    }
}
