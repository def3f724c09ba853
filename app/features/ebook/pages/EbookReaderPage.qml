import QtQuick
import QtQuick.Controls
import Marlowfen

// One book page by page: taps by thirds (back, menu, on), drags beyond an eighth of the width, Page Up and Down,
// the arrows and Space. A long press on a paragraph opens its actions.
Rectangle {
    id: page
    objectName: "ebookReaderPage"

    property int bookId: 0
    property string title
    readonly property EbookReaderState state: reader
    color: reader.backgroundColor
    focus: true

    EbookReaderState {
        id: reader
        bookId: page.bookId
        title: page.title
        onToastRequested: text => AppToast.show(page, text)
    }
    Component.onCompleted: {
        reader.start(page)
        page.forceActiveFocus()
    }
    Component.onDestruction: reader.close()
    Keys.onPressed: event => event.accepted = reader.keyPressed(event.key, event.isAutoRepeat)

    function close() {
        for (let item = page.parent; item; item = item.parent) {
            if (typeof item.pop === "function" && item.depth !== undefined) {
                item.pop()
                return
            }
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: "#4888F9"
        z: 1
        AppBarButton {
            id: back
            objectName: "ebookReaderBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "ebookReaderTitle"
            anchors.left: back.right
            anchors.right: counter.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: reader.titleText
            color: "white"
            font.pixelSize: 18
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: counter
            objectName: "ebookReaderCounter"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: reader.counterText
            color: "white"
            font.pixelSize: 13
        }
    }

    Item {
        id: area
        objectName: "ebookReaderArea"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        onWidthChanged: reader.layoutArea(width, height)
        onHeightChanged: reader.layoutArea(width, height)
        Component.onCompleted: reader.layoutArea(width, height)

        BusyIndicatorDot {
            objectName: "ebookReaderLoading"
            anchors.centerIn: parent
            width: 32
            height: 32
            visible: reader.body === "loading"
        }

        Column {
            objectName: "ebookReaderError"
            visible: reader.body === "error"
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 16
            Text {
                objectName: "ebookReaderErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: reader.error
                color: reader.secondaryColor
                font.pixelSize: 14
            }
            Button {
                objectName: "ebookReaderRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppStrings.retry
                highlighted: true
                onClicked: reader.retry()
            }
        }

        Text {
            objectName: "ebookReaderEmpty"
            visible: reader.body === "empty"
            anchors.centerIn: parent
            text: AppStrings.emptyContent
            color: reader.secondaryColor
            font.pixelSize: 14
        }

        Column {
            id: blocks
            objectName: "ebookReaderBlocks"
            visible: reader.body === "page"
            x: 16
            y: 12
            width: parent.width - 32
            Repeater {
                model: reader.pageBlocks
                delegate: Loader {
                    id: slot
                    required property var modelData
                    readonly property int blockIndex: modelData.index
                    width: blocks.width
                    sourceComponent: modelData.kind === "image" ? imageBlock : textBlock
                    Component {
                        id: textBlock
                        Item {
                            objectName: "ebookBlock_" + slot.modelData.index
                            width: blocks.width
                            height: text.height + 8
                            Rectangle {
                                objectName: "ebookBlockHighlight"
                                width: parent.width
                                height: text.height
                                color: slot.modelData.highlighted ? reader.highlightColor : "transparent"
                            }
                            EbookBlockText {
                                id: text
                                width: parent.width
                                text: slot.modelData.text
                                textStyle: slot.modelData.textStyle
                                color: slot.modelData.color
                                lineFrom: slot.modelData.lineFrom
                                lineCount: slot.modelData.lineCount
                            }
                        }
                    }
                    Component {
                        id: imageBlock
                        Column {
                            objectName: "ebookImage_" + slot.modelData.index
                            width: blocks.width
                            spacing: 8
                            Item {
                                width: parent.width
                                height: parent.width * 0.6
                                CachedNetImage {
                                    anchors.fill: parent
                                    visible: slot.modelData.imageUrl !== ""
                                    url: slot.modelData.imageUrl
                                    fit: Image.PreserveAspectFit
                                    cacheWidth: 1080
                                    tapToRetry: true
                                    placeholder: imagePlaceholder
                                    errorBuilder: imagePlaceholder
                                }
                                Loader {
                                    anchors.fill: parent
                                    active: slot.modelData.imageUrl === ""
                                    sourceComponent: imagePlaceholder
                                }
                            }
                            Text {
                                visible: slot.modelData.caption !== ""
                                width: parent.width
                                text: slot.modelData.caption
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                lineHeight: 1.2
                                color: reader.secondaryColor
                            }
                            Item { width: 1; height: 0 }
                        }
                    }
                }
            }
        }

        Component {
            id: imagePlaceholder
            Rectangle {
                id: placeholderBox
                readonly property color iconColor: reader.secondaryColor
                color: Qt.rgba(reader.textColor.r, reader.textColor.g, reader.textColor.b, 0.13)
                Text {
                    anchors.centerIn: parent
                    text: "🖼"
                    font.pixelSize: 28
                    color: placeholderBox.iconColor
                }
            }
        }

        // Taps, drags and long presses over the whole area; the buttons above take their own.
        MouseArea {
            objectName: "ebookReaderInput"
            anchors.fill: parent
            enabled: reader.body === "page"
            property real startX: 0
            property real lastX: 0
            property bool dragging: false
            property bool held: false
            onPressed: mouse => {
                // Here, not on release: a dialog the tap or hold opens takes the focus from the page.
                page.forceActiveFocus()
                startX = mouse.x
                lastX = mouse.x
                dragging = false
                held = false
                reader.dragStarted()
            }
            onPositionChanged: mouse => {
                reader.dragMoved(mouse.x - lastX)
                lastX = mouse.x
                if (Math.abs(mouse.x - startX) > Qt.styleHints.startDragDistance)
                    dragging = true
            }
            onPressAndHold: mouse => {
                if (dragging)
                    return
                held = true
                const hit = blocks.childAt(mouse.x - blocks.x, mouse.y - blocks.y)
                if (hit && hit.blockIndex !== undefined)
                    reader.longPress(hit.blockIndex)
            }
            onReleased: mouse => {
                if (dragging)
                    reader.dragEnded(width)
                else if (!held)
                    reader.tap(mouse.x, width)
            }
        }
    }

    EbookReaderDialog {
        anchors.fill: parent
        tools: reader.tools
    }
    // The keys come back to the page once no dialog is open.
    Connections {
        target: reader.tools
        function onDialogChanged() {
            if (reader.tools.dialog === "")
                page.forceActiveFocus()
        }
    }
}
