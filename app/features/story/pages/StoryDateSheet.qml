import QtQuick
import QtQuick.Controls
import Marlowfen

// The date search's bottom sheet: year, month and day wheels over today's date. Confirm gives the date as
// "yyyyMMdd"; cancelling or dismissing gives null.
Popup {
    id: sheet
    objectName: "storyDateSheet"

    signal finished(var result)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 360
    height: 48 + 200 + 16
    padding: 0

    property StoryDateSheetState date: null
    property bool confirmed: false
    // The date lives only while the sheet is open.
    onAboutToShow: {
        confirmed = false
        date = dateComponent.createObject(sheet)
    }
    onClosed: {
        const result = confirmed && date ? date.result : null
        if (date)
            date.destroy()
        date = null
        finished(result)
    }
    function confirm() {
        confirmed = true
        close()
    }

    Component {
        id: dateComponent
        StoryDateSheetState {}
    }

    background: Rectangle { color: "white" }

    contentItem: Column {
        width: sheet.width
        Item {
            width: parent.width
            height: 48
            Text {
                objectName: "storyDateCancel"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "取消"
                color: AppTheme.bodyMediumColor
                font.pixelSize: 16
                TapHandler { onTapped: sheet.close() }
            }
            Text {
                anchors.centerIn: parent
                text: "请选择搜索日期"
                color: AppTheme.titleMediumColor
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "storyDateConfirm"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "确定"
                color: AppTheme.primary
                font.pixelSize: 16
                TapHandler { onTapped: sheet.confirm() }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 200
            spacing: 4
            StoryWheel {
                objectName: "storyDateYear"
                height: parent.height
                width: 72
                from: 1900
                to: 2100
                value: sheet.date ? sheet.date.year : 2000
                onPicked: number => { if (sheet.date) sheet.date.year = number }
            }
            Text { text: "年"; anchors.verticalCenter: parent.verticalCenter; font.pixelSize: 16 }
            StoryWheel {
                objectName: "storyDateMonth"
                height: parent.height
                width: 56
                from: 1
                to: 12
                value: sheet.date ? sheet.date.month : 1
                onPicked: number => { if (sheet.date) sheet.date.month = number }
            }
            Text { text: "月"; anchors.verticalCenter: parent.verticalCenter; font.pixelSize: 16 }
            StoryWheel {
                objectName: "storyDateDay"
                height: parent.height
                width: 56
                from: 1
                to: sheet.date ? sheet.date.dayCount : 31
                value: sheet.date ? sheet.date.day : 1
                onPicked: number => { if (sheet.date) sheet.date.day = number }
            }
            Text { text: "日"; anchors.verticalCenter: parent.verticalCenter; font.pixelSize: 16 }
        }
        Item { width: 1; height: 16 }
    }
}
