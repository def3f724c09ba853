import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlowfen

// Choosing a lecture to send: from the library or a local video with a title, and how long it stays watchable.
// Made anew each time it opens; `finished(state)` hands back the dialog's state after OK, null otherwise.
Popup {
    id: dialog
    objectName: "lectureDialog"

    signal finished(var result)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 360, 480)
    height: Math.min(parent ? parent.height - 48 : 600, 620)
    padding: 16

    property bool accepted: false
    property string snackText: ""
    onClosed: finished(accepted ? lectureState : null)

    readonly property LectureDialogState state: lectureState
    LectureDialogState {
        id: lectureState
        // Shown inside the dialog: a toast of the page would stand behind it.
        onSnack: text => dialog.snackText = text
        onChanged: dialog.snackText = ""
        onAccepted: {
            dialog.accepted = true
            dialog.close()
        }
    }

    background: Rectangle { color: AppTheme.dialogBackground; radius: 8 }

    contentItem: ColumnLayout {
        spacing: 8
        Text {
            text: AppStrings.lecture
            color: AppTheme.dialogTitleColor
            font.pixelSize: AppTheme.dialogTitleSize
            font.weight: AppTheme.dialogTitleWeight
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: body.height
            Column {
                id: body
                width: parent.width
                spacing: 8
                TabBar {
                    id: tabs
                    objectName: "lectureTabs"
                    width: parent.width
                    currentIndex: lectureState.tab
                    onCurrentIndexChanged: lectureState.tab = currentIndex
                    TabButton { objectName: "lectureTabLibrary"; text: AppStrings.lectureServerTab }
                    TabButton { objectName: "lectureTabLocal"; text: AppStrings.lectureLocalTab }
                }
                SwipeView {
                    id: pages
                    width: parent.width
                    height: 300
                    clip: true
                    currentIndex: lectureState.tab
                    onCurrentIndexChanged: lectureState.tab = currentIndex

                    Item {
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: lectureState.loading
                            running: visible
                        }
                        Text {
                            objectName: "lectureEmpty"
                            anchors.centerIn: parent
                            visible: !lectureState.loading && lectureState.lectures.length === 0
                            text: AppStrings.lectureEmpty
                            color: "grey"
                        }
                        GridView {
                            id: grid
                            objectName: "lectureGrid"
                            anchors.fill: parent
                            visible: !lectureState.loading && lectureState.lectures.length > 0
                            clip: true
                            cellWidth: width / 2
                            cellHeight: cellWidth / 0.85
                            model: lectureState.lectures
                            delegate: Item {
                                id: cell
                                required property var modelData
                                required property int index
                                objectName: "lectureCell_" + index
                                width: grid.cellWidth
                                height: grid.cellHeight
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    radius: 8
                                    border.width: cell.modelData.selected ? 2 : 1
                                    border.color: cell.modelData.selected ? AppTheme.primary : "#E0E0E0"
                                    clip: true
                                    Column {
                                        anchors.fill: parent
                                        anchors.margins: 1
                                        Rectangle {
                                            width: parent.width
                                            height: parent.height - info.height
                                            color: "#EEEEEE"
                                            radius: 7
                                            Text {
                                                anchors.centerIn: parent
                                                text: "▶"
                                                color: "#9E9E9E"
                                                font.pixelSize: 40
                                            }
                                            CachedNetImage {
                                                anchors.fill: parent
                                                visible: cell.modelData.thumbUrl !== ""
                                                url: cell.modelData.thumbUrl
                                                fit: Image.PreserveAspectCrop
                                                cacheWidth: 480
                                            }
                                        }
                                        Column {
                                            id: info
                                            width: parent.width
                                            padding: 6
                                            spacing: 2
                                            Text {
                                                width: parent.width - 12
                                                text: cell.modelData.videoName
                                                textFormat: Text.PlainText
                                                font.pointSize: 12
                                                font.weight: Font.DemiBold
                                                maximumLineCount: 2
                                                wrapMode: Text.Wrap
                                                elide: Text.ElideRight
                                            }
                                            Text {
                                                text: cell.modelData.duration
                                                textFormat: Text.PlainText
                                                font.pointSize: 11
                                                color: "grey"
                                            }
                                        }
                                    }
                                }
                                TapHandler { onTapped: lectureState.select(cell.modelData.videoId) }
                            }
                        }
                    }

                    Flickable {
                        contentHeight: local.height
                        clip: true
                        Column {
                            id: local
                            width: parent.width
                            spacing: 12
                            Button {
                                objectName: "lecturePickVideo"
                                width: parent.width
                                text: "▶  " + lectureState.pickText
                                onClicked: lectureState.pickVideo()
                            }
                            TextField {
                                objectName: "lectureTitleField"
                                width: parent.width
                                placeholderText: AppStrings.lectureTitleHint
                                text: lectureState.title
                                onTextEdited: lectureState.title = text
                                Text {
                                    anchors.bottom: parent.top
                                    text: AppStrings.lectureTitle
                                    font.pointSize: 9
                                    color: "grey"
                                }
                            }
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: "#E0E0E0" }
                Text {
                    text: AppStrings.lectureEffectiveTime
                    font.pointSize: 13
                    color: "grey"
                }
                Row {
                    width: parent.width
                    spacing: 8
                    LectureDurationField {
                        objectName: "lectureDays"
                        width: (parent.width - 16) / 3
                        value: lectureState.days
                        maximum: 30
                        unit: AppStrings.lectureDayUnit
                        onPicked: number => lectureState.days = number
                    }
                    LectureDurationField {
                        objectName: "lectureHours"
                        width: (parent.width - 16) / 3
                        value: lectureState.hours
                        maximum: 23
                        unit: AppStrings.lectureHourUnit
                        onPicked: number => lectureState.hours = number
                    }
                    LectureDurationField {
                        objectName: "lectureMinutes"
                        width: (parent.width - 16) / 3
                        value: lectureState.minutes
                        maximum: 59
                        unit: AppStrings.lectureMinuteUnit
                        onPicked: number => lectureState.minutes = number
                    }
                }
                Text {
                    objectName: "lectureNote"
                    text: lectureState.noteText
                    font.pointSize: 12
                    color: "#2196F3"
                }
            }
        }
        Text {
            objectName: "lectureSnack"
            Layout.fillWidth: true
            visible: dialog.snackText !== ""
            text: dialog.snackText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#F5222D"
            font.pointSize: 12
        }
        Row {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "lectureCancel"
                flat: true
                text: AppStrings.cancel
                onClicked: dialog.close()
            }
            Button {
                objectName: "lectureConfirm"
                flat: true
                text: AppStrings.confirm
                onClicked: lectureState.confirm()
            }
        }
    }
}
