import QtQuick
import QtQuick.Controls
import Marlowfen

// The birth-date sheet: year, month and day wheels side by side. OK answers year-MM-DD once every wheel stands on
// a real entry; Cancel (or a tap outside) answers nothing.
Popup {
    id: sheet
    objectName: "birthdayWheelSheet"

    // The chosen date, or null.
    signal finished(var born)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it has the focus.
    focus: true
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 360
    height: 300
    padding: 0

    readonly property BirthdayWheelState state: wheelState
    property var chosen: null

    BirthdayWheelState {
        id: wheelState
        onToastRequested: message => AppToast.show(sheet.contentItem, message)
    }

    // While the day list is replaced the day wheel's own index changes say nothing about the member's choice.
    property bool relisting: false
    function turned(turn, position) {
        relisting = true
        turn(position)
        days.currentIndex = wheelState.dayIndex
        days.positionViewAtIndex(wheelState.dayIndex, Tumbler.Center)
        relisting = false
        // The wheel moves to the clamped day again once the new list is drawn.
        Qt.callLater(() => {
            relisting = true
            days.currentIndex = wheelState.dayIndex
            relisting = false
        })
    }

    function openOn(born, months, years) {
        wheelState.start(born, months, years)
        years_.currentIndex = wheelState.yearIndex
        months_.currentIndex = wheelState.monthIndex
        days.currentIndex = wheelState.dayIndex
        chosen = null
        open()
    }

    // Wheels that were not on screen yet do not scroll to their index by themselves.
    onOpened: {
        relisting = true
        for (const wheel of [years_, months_, days])
            wheel.positionViewAtIndex(wheel.currentIndex, Tumbler.Center)
        relisting = false
    }
    onClosed: finished(chosen)

    background: Rectangle {
        color: "white"
    }

    contentItem: Column {
        SheetHeader {
            width: parent.width
            title: AppStrings.born
            namePrefix: "birthdaySheet"
            onCancelled: sheet.close()
            onConfirmed: {
                const answer = wheelState.confirm()
                if (answer !== "") {
                    sheet.chosen = answer
                    sheet.close()
                }
            }
        }
        Row {
            width: parent.width
            height: sheet.height - 49
            WheelColumn {
                id: years_
                objectName: "birthdayYears"
                width: parent.width / 3
                height: parent.height
                model: wheelState.years
                onCurrentIndexChanged: {
                    if (sheet.opened && currentIndex !== wheelState.yearIndex)
                        sheet.turned(wheelState.turnYear, currentIndex)
                }
            }
            WheelColumn {
                id: months_
                objectName: "birthdayMonths"
                width: parent.width / 3
                height: parent.height
                model: wheelState.months
                onCurrentIndexChanged: {
                    if (sheet.opened && currentIndex !== wheelState.monthIndex)
                        sheet.turned(wheelState.turnMonth, currentIndex)
                }
            }
            WheelColumn {
                id: days
                objectName: "birthdayDays"
                width: parent.width / 3
                height: parent.height
                model: wheelState.days
                onCurrentIndexChanged: {
                    if (sheet.opened && !sheet.relisting && currentIndex !== wheelState.dayIndex)
                        wheelState.turnDay(currentIndex)
                }
            }
        }
    }
}
