import QtQuick
import QtQuick.Controls
import Marlowfen

// The desktop pane's editor of one self-description section: the text, trimmed when saved; closes with true.
Rectangle {
    id: page
    objectName: "storySectionEditPage"
    property int field: 0
    property string title
    color: "#F5F5F5"

    // true after a save; nothing when the page was left otherwise.
    signal closed(var result)

    readonly property StorySectionEditState state: editState

    StorySectionEditState {
        id: editState
        field: page.field
        onToastRequested: message => AppToast.show(page, message)
        onCloseRequested: result => page.close(result)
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

    Component.onCompleted: {
        editor.text = editState.initialText
        editor.forceActiveFocus()
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            objectName: "storySectionBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close(null)
        }
        Text {
            objectName: "storySectionTitle"
            anchors.centerIn: parent
            text: page.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16

        ScrollView {
            id: scroll
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: counter.top
            TextArea {
                id: editor
                objectName: "storySectionField"
                placeholderText: AppStrings.enterContentHint
                placeholderTextColor: AppTheme.fieldHint
                wrapMode: TextEdit.Wrap
                verticalAlignment: TextEdit.AlignTop
                font.pixelSize: 15
                padding: 12
                background: Rectangle {
                    color: "white"
                    radius: 8
                    border.width: 1
                    border.color: editor.activeFocus ? "#0694F5" : "#DDDDDD"
                }
                TextLineHeight {
                    target: editor
                    factor: 1.6
                }
                onTextChanged: {
                    if (text.length > editState.maxLength) {
                        const at = cursorPosition
                        text = text.slice(0, editState.maxLength)
                        cursorPosition = Math.min(at, text.length)
                    }
                }
            }
        }
        Text {
            id: counter
            objectName: "storySectionCounter"
            anchors.right: parent.right
            anchors.bottom: save.top
            anchors.bottomMargin: 10
            text: editor.text.length + "/" + editState.maxLength
            color: AppTheme.bodySmallColor
            font.pixelSize: AppTheme.bodySmallSize
        }
        Button {
            id: save
            objectName: "storySectionSave"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 46
            enabled: !editState.saving
            contentItem: Item {
                Text {
                    anchors.centerIn: parent
                    visible: !editState.saving
                    text: AppStrings.save
                    color: "white"
                    font.pixelSize: 16
                }
                BusyIndicatorDot {
                    objectName: "storySectionSaving"
                    anchors.centerIn: parent
                    visible: editState.saving
                }
            }
            background: Rectangle {
                radius: 6
                color: "#0694F5"
            }
            onClicked: editState.save(editor.text)
        }
    }
}
