import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlowfen

// Publishing a video: the picture area that picks it (with the progress while publishing), the title, the
// category, the visibility and the publish button. Closes with true after an upload.
Rectangle {
    id: page
    objectName: "tikTokPublishPage"
    color: AppTheme.pageBackground

    // true after an upload; nothing when the page was left otherwise.
    signal closed(var result)

    readonly property TikTokPublishPageState state: publishState

    TikTokPublishPageState {
        id: publishState
        onToast: text => AppToast.show(page, text)
        onClosed: published => page.close(published)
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

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            objectName: "publishBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2039"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            anchors.centerIn: parent
            text: AppStrings.publishWork
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: form.height + 32
        clip: true

        ColumnLayout {
            id: form
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Rectangle {
                objectName: "publishPicker"
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                color: "black"
                radius: 8

                Rectangle {
                    id: disc
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 24
                    width: 56
                    height: 56
                    radius: 28
                    color: "white"
                    Text {
                        objectName: "publishPickerMark"
                        anchors.centerIn: parent
                        text: publishState.videoPath === "" ? "+" : "\u2713"
                        font.pixelSize: 30
                        color: "black"
                    }
                }
                Text {
                    objectName: "publishPickedName"
                    anchors.top: disc.bottom
                    anchors.topMargin: 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 24
                    horizontalAlignment: Text.AlignHCenter
                    text: publishState.pickedText
                    color: "white"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Column {
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 48
                    spacing: 4
                    visible: publishState.publishing
                    ProgressBar {
                        objectName: "publishProgress"
                        width: parent.width
                        height: 4
                        from: 0
                        to: 1
                        value: publishState.progress
                    }
                    Text {
                        objectName: "publishPercent"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: publishState.percentText
                        color: "white"
                        font.pixelSize: 12
                    }
                }
                Text {
                    objectName: "publishHint"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !publishState.publishing
                    text: publishState.hint
                    color: "#CCFFFFFF"
                    font.pixelSize: 13
                }
                TapHandler {
                    onTapped: publishState.pickVideo()
                }
            }

            TextField {
                objectName: "publishTitle"
                Layout.fillWidth: true
                placeholderText: AppStrings.titleOptional
                maximumLength: 30
                onTextChanged: publishState.title = text
            }

            Label {
                text: AppStrings.videoCategory
                font.bold: true
            }
            ComboBox {
                objectName: "publishCategory"
                Layout.fillWidth: true
                enabled: !publishState.loadingCategories
                model: publishState.categories
                textRole: "label"
                currentIndex: publishState.categoryIndex
                displayText: currentIndex < 0 ? publishState.categoryHint : currentText
                onActivated: index => publishState.categoryIndex = index
            }

            Label {
                text: AppStrings.visibility
                font.bold: true
            }
            Repeater {
                model: [AppStrings["public"], AppStrings.onlySelf, AppStrings.friendsOnly]
                RadioDelegate {
                    required property string modelData
                    required property int index
                    objectName: "publishVisibility" + index
                    Layout.fillWidth: true
                    text: modelData
                    checked: publishState.visibility === index
                    onClicked: publishState.visibility = index
                }
            }

            Button {
                objectName: "publishButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                enabled: !publishState.publishing
                onClicked: publishState.publish()
                contentItem: Item {
                    Row {
                        spacing: 8
                        anchors.centerIn: parent
                        BusyIndicator {
                            visible: publishState.publishing
                            running: visible
                            width: 22
                            height: 22
                        }
                        Text {
                            visible: !publishState.publishing
                            text: "\u2912"
                            color: AppTheme.filledButtonText
                            font.pixelSize: 18
                        }
                        Text {
                            text: publishState.publishing ? AppStrings.publishing : AppStrings.publish
                            color: AppTheme.filledButtonText
                            font.pixelSize: 16
                        }
                    }
                }
                background: Rectangle {
                    radius: AppTheme.buttonRadius
                    color: AppTheme.filledButton
                    opacity: parent.enabled ? 1 : 0.6
                }
            }
        }
    }
}
