import QtQuick
import QtQuick.Controls
import Marlowfen

// The story time sheet over the bottom of the window: the desktop form (typed year, five dropdowns) or the wheel
// form (six wheels, a typed year behind a long press on the year wheel). OK answers "yyyy-MM-dd HH:mm:ss", Cancel or
// a tap outside answers nothing.
Popup {
    id: sheet
    objectName: "storyTimeSheet"

    property string initial
    property bool desktopForm: PlatformService.isDesktop

    // The chosen time, or null.
    signal finished(var result)

    readonly property StoryTimePickerState state: pickerState
    property var chosen: null

    StoryTimePickerState {
        id: pickerState
        initial: sheet.initial
        desktopForm: sheet.desktopForm
        onToastRequested: message => AppToast.show(sheet.contentItem, message)
    }

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 450
    height: contentItem.implicitHeight
    padding: 0
    background: Item {}

    onAboutToShow: chosen = null
    onClosed: finished(chosen)

    function confirm() {
        const answer = pickerState.confirm()
        if (answer !== "") {
            chosen = answer
            close()
        }
    }

    contentItem: Rectangle {
        implicitHeight: sheet.desktopForm ? column.implicitHeight + 16 : 500
        color: "white"
        radius: 12
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 12
            color: "white"
        }

        Column {
            id: column
            width: parent.width

            Item {
                width: parent.width
                height: 40
                Text {
                    objectName: "storyTimeCancel"
                    width: 64
                    height: parent.height
                    anchors.left: parent.left
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: AppStrings.cancel
                    color: "grey"
                    font.pixelSize: 15
                    TapHandler { onTapped: sheet.close() }
                }
                Text {
                    objectName: "storyTimeTitle"
                    anchors.centerIn: parent
                    text: AppStrings.storyTimePickerTitle
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    objectName: "storyTimeOk"
                    width: 64
                    height: parent.height
                    anchors.right: parent.right
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: AppStrings.confirm
                    color: "#2196F3"
                    font.pixelSize: 15
                    font.bold: true
                    TapHandler { onTapped: sheet.confirm() }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: "#EEEEEE"
            }

            Loader {
                id: desktop
                active: sheet.desktopForm
                visible: active
                width: parent.width
                sourceComponent: desktopFormComponent
            }
            Loader {
                id: wheels
                active: !sheet.desktopForm
                visible: active
                width: parent.width
                height: active ? 208 : 0
                sourceComponent: wheelFormComponent
            }
        }
    }

    component Separator: Text {
        color: "red"
        font.pixelSize: 16
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    component PartDropdown: ComboBox {
        id: dropdown
        // The part's label; the first label is shown when it is not among them.
        property string current
        property var choose
        height: 40
        flat: true
        currentIndex: Math.max(0, model.indexOf(current))
        onActivated: index => choose(index)
        contentItem: Text {
            text: dropdown.displayText
            color: "red"
            font.pixelSize: 16
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        indicator: Text {
            x: dropdown.width - width - 2
            anchors.verticalCenter: dropdown.verticalCenter
            text: "▾"
            font.pixelSize: 18
        }
        rightPadding: 18
        leftPadding: 2
        delegate: ItemDelegate {
            required property string modelData
            required property int index
            objectName: dropdown.objectName + "_" + modelData
            width: dropdown.popup.width
            contentItem: Text {
                text: parent.modelData
                color: "black"
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
            }
        }
        popup.background: Rectangle {
            radius: 8
            color: "white"
            border.color: "#DDDDDD"
        }
    }

    Component {
        id: desktopFormComponent
        Column {
            topPadding: 8
            spacing: 4
            Row {
                id: partsRow
                x: 10
                width: parent.width - 20
                readonly property real separatorWidth: 14
                readonly property real part: (width - separatorWidth * 5) / 61
                TextField {
                    id: yearField
                    objectName: "storyTimeYearField"
                    width: partsRow.part * 16
                    height: 40
                    // Set once: the sheet never rewrites what the member types.
                    Component.onCompleted: text = pickerState.startYearText
                    horizontalAlignment: TextInput.AlignHCenter
                    color: "red"
                    font.pixelSize: 16
                    font.bold: true
                    leftPadding: 4
                    rightPadding: 4
                    onTextChanged: pickerState.typeYear(text)
                    background: Rectangle {
                        border.color: yearField.activeFocus ? "#2196F3" : "#BDBDBD"
                        border.width: 1
                        radius: 4
                    }
                }
                Separator { text: "-"; width: partsRow.separatorWidth; height: 40 }
                PartDropdown {
                    objectName: "storyTimeMonth"
                    width: partsRow.part * 9
                    model: pickerState.monthLabels
                    current: pickerState.monthLabels[pickerState.month - 1]
                    choose: index => pickerState.setMonthIndex(index)
                }
                Separator { text: "-"; width: partsRow.separatorWidth; height: 40 }
                PartDropdown {
                    objectName: "storyTimeDay"
                    width: partsRow.part * 9
                    model: pickerState.days
                    current: pickerState.days[pickerState.day - 1] ?? ""
                    choose: index => pickerState.setDayIndex(index)
                }
                Separator { text: ":"; width: partsRow.separatorWidth; height: 40 }
                PartDropdown {
                    objectName: "storyTimeHour"
                    width: partsRow.part * 9
                    model: pickerState.hourLabels
                    current: pickerState.hourLabels[pickerState.hour]
                    choose: index => pickerState.setHour(index)
                }
                Separator { text: ":"; width: partsRow.separatorWidth; height: 40 }
                PartDropdown {
                    objectName: "storyTimeMinute"
                    width: partsRow.part * 9
                    model: pickerState.minuteLabels
                    current: pickerState.minuteLabels[pickerState.minute]
                    choose: index => pickerState.setMinute(index)
                }
                Separator { text: ":"; width: partsRow.separatorWidth; height: 40 }
                PartDropdown {
                    objectName: "storyTimeSecond"
                    width: partsRow.part * 9
                    model: pickerState.minuteLabels
                    current: pickerState.minuteLabels[pickerState.second]
                    choose: index => pickerState.setSecond(index)
                }
            }
            Text {
                x: 10
                text: "年份可直接输入（支持公元前负数），其余点开下拉选择"
                color: "grey"
                font.pixelSize: 11
            }
        }
    }

    component PartWheel: StoryWheel {
        height: parent.height
        drum: true
        pixelSize: 14
        selectedPixelSize: 16
        formatter: part => pickerState.partLabel(part)
    }

    Component {
        id: wheelFormComponent
        Item {
            Row {
                id: wheelRow
                width: parent.width
                height: 200
                readonly property real part: (width - 28 - 16 - 8 - 12 - 12) / 65
                PartWheel {
                    id: yearWheel
                    objectName: "storyTimeYearWheel"
                    width: wheelRow.part * 15
                    from: -5000
                    to: 5000
                    value: pickerState.year
                    formatter: year => pickerState.yearLabel(year)
                    onSettled: year => pickerState.setYearIndex(year - from)
                    onLongPressed: yearDialog.open()
                }
                Separator { text: "   -"; width: 28; height: parent.height }
                PartWheel {
                    id: monthWheel
                    objectName: "storyTimeMonthWheel"
                    width: wheelRow.part * 10
                    from: 1
                    to: 12
                    value: pickerState.month
                    onSettled: month => pickerState.setMonthIndex(month - 1)
                }
                Separator { text: " -"; width: 16; height: parent.height }
                PartWheel {
                    id: dayWheel
                    objectName: "storyTimeDayWheel"
                    width: wheelRow.part * 10
                    from: 1
                    to: pickerState.days.length
                    value: pickerState.day
                    onSettled: day => pickerState.setDayIndex(day - 1)
                }
                Separator { text: ""; width: 8; height: parent.height }
                PartWheel {
                    id: hourWheel
                    objectName: "storyTimeHourWheel"
                    width: wheelRow.part * 10
                    from: 0
                    to: 23
                    value: pickerState.hour
                    onSettled: hour => pickerState.setHour(hour)
                }
                Separator { text: ":"; width: 12; height: parent.height }
                PartWheel {
                    id: minuteWheel
                    objectName: "storyTimeMinuteWheel"
                    width: wheelRow.part * 10
                    from: 0
                    to: 59
                    value: pickerState.minute
                    onSettled: minute => pickerState.setMinute(minute)
                }
                Separator { text: ":"; width: 12; height: parent.height }
                PartWheel {
                    id: secondWheel
                    objectName: "storyTimeSecondWheel"
                    width: wheelRow.part * 10
                    from: 0
                    to: 59
                    value: pickerState.second
                    onSettled: second => pickerState.setSecond(second)
                }
            }
        }
    }

    // The wheel form's typed year: "-" and digits, at most five.
    Popup {
        id: yearDialog
        objectName: "storyTimeYearDialog"
        modal: true
        dim: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        focus: true
        parent: Overlay.overlay
        anchors.centerIn: Overlay.overlay
        width: Math.min(parent ? parent.width - 48 : 320, 360)
        padding: 20
        property var answer: null
        onAboutToShow: {
            answer = null
            yearInput.text = ""
        }
        onOpened: yearInput.forceActiveFocus()
        onClosed: pickerState.answerYearDialog(answer)
        background: Rectangle {
            color: AppTheme.dialogBackground
            radius: 8
        }
        contentItem: Column {
            spacing: 14
            Text {
                text: AppStrings.timePickerInputYear
                color: AppTheme.dialogTitleColor
                font.pixelSize: AppTheme.dialogTitleSize
                font.weight: AppTheme.dialogTitleWeight
            }
            TextField {
                id: yearInput
                objectName: "storyTimeYearInput"
                width: parent.width
                placeholderText: AppStrings.timePickerYearHint
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                maximumLength: 5
                validator: RegularExpressionValidator { regularExpression: /[-0-9]{0,5}/ }
                onAccepted: {
                    yearDialog.answer = text.trim()
                    yearDialog.close()
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "storyTimeYearCancel"
                    flat: true
                    text: AppStrings.cancel
                    onClicked: yearDialog.close()
                }
                Button {
                    objectName: "storyTimeYearOk"
                    text: AppStrings.confirm
                    onClicked: {
                        yearDialog.answer = yearInput.text.trim()
                        yearDialog.close()
                    }
                }
            }
        }
    }
}
