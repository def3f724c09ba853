import QtQuick
import QtQuick.Controls
import Marlowfen

// The three-step happiness test: meaning and efficiency, the six plates' importance, today's scores. Only Next and
// back move between the steps; the close button closes on every step.
Rectangle {
    id: page
    objectName: "happyTestPage"
    color: "white"

    property bool reloadDashboardOnClose: false

    signal closed(var result)

    readonly property HappyTestState state: HappyTestState {
        reloadDashboardOnClose: page.reloadDashboardOnClose
    }

    function close() {
        page.state.closing()
        page.closed(null)
        for (let it = page.parent; it; it = it.parent) {
            if (typeof it.pop === "function" && it.depth !== undefined) {
                it.pop()
                return
            }
        }
    }

    focus: true
    // The platform's back: closes only on the first step.
    Keys.onEscapePressed: event => {
        if (page.state.backRequested())
            page.close()
    }
    Keys.onBackPressed: event => {
        if (page.state.backRequested())
            page.close()
    }

    Connections {
        target: page.state
        function onToastRequested(message) { AppToast.show(page, message) }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        ToolButton {
            objectName: "happyBack"
            visible: page.state.step > 0
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Image {
                source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_back.png"
                sourceSize: Qt.size(24, 24)
                fillMode: Image.PreserveAspectFit
            }
            background: Rectangle { radius: 18; color: "#EAF2FF" }
            onClicked: page.state.prev()
        }
        Text {
            objectName: "happyTitle"
            anchors.centerIn: parent
            text: page.state.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        AppBarButton {
            objectName: "happyClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            font.pixelSize: 20
            ToolTip.visible: hovered
            ToolTip.text: AppStrings.close
            onClicked: page.close()
        }
    }

    component PercentSlider: Row {
        id: sliderRow
        property real value: 0
        signal moved(real value)
        spacing: 8
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        Slider {
            id: slider
            objectName: sliderRow.objectName + "Slider"
            width: 250
            from: 0
            to: 100
            stepSize: 1
            snapMode: Slider.SnapAlways
            value: sliderRow.value
            onMoved: sliderRow.moved(value)
        }
        Text {
            objectName: sliderRow.objectName + "Value"
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            text: Math.round(sliderRow.value) + "%"
            font.pixelSize: 15
        }
    }

    component WideButton: Button {
        id: wide
        width: parent ? parent.width : 200
        height: 46
        contentItem: Text {
            text: wide.text
            color: "white"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle { radius: 6; color: wide.enabled ? AppTheme.primary : "#BDBDBD" }
    }

    Item {
        id: viewport
        objectName: "happySteps"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        Row {
            id: strip
            objectName: "happyStrip"
            x: -page.state.step * viewport.width
            Behavior on x {
                NumberAnimation {
                    id: slide
                    duration: 200
                    // Ease-out; set here since the linter of this Qt does not know the easing group.
                    Component.onCompleted: slide.easing.type = Easing.OutCubic
                }
            }

            // Step 0: meaning and efficiency.
            Flickable {
                width: viewport.width
                height: viewport.height
                contentHeight: step0.height + 40
                Column {
                    id: step0
                    x: 20
                    y: 28
                    width: parent.width - 40
                    spacing: 18
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: AppStrings.happyYyxlMeaning
                        font.pixelSize: 18
                    }
                    PercentSlider {
                        objectName: "happyMeaning"
                        value: page.state.meaning
                        onMoved: v => page.state.meaning = v
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: AppStrings.happyYyxlEfficiency
                        font.pixelSize: 18
                    }
                    PercentSlider {
                        objectName: "happyEfficiency"
                        value: page.state.efficiency
                        onMoved: v => page.state.efficiency = v
                    }
                    Item { width: 1; height: 12 }
                    WideButton {
                        objectName: "happyNext0"
                        text: AppStrings.happyNext
                        onClicked: page.state.next()
                    }
                }
            }

            // Step 1: the six plates' importance.
            Flickable {
                width: viewport.width
                height: viewport.height
                contentHeight: step1.height + 40
                Column {
                    id: step1
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 12
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: AppStrings.happySixTotalTxt
                        font.pixelSize: 14
                        color: "#666666"
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: AppStrings.happySixPlateTitle
                        color: "#18B4ED"
                        font.pixelSize: 20
                    }
                    Repeater {
                        model: page.state.importanceQuestions
                        delegate: Item {
                            id: plateRow
                            required property int index
                            required property string modelData
                            width: step1.width
                            height: 44
                            Text {
                                anchors.left: parent.left
                                anchors.right: importanceField.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: plateRow.modelData
                                font.pixelSize: 15
                            }
                            TextField {
                                id: importanceField
                                objectName: "happyImportance_" + plateRow.index
                                anchors.right: percent.left
                                anchors.verticalCenter: parent.verticalCenter
                                width: 90
                                horizontalAlignment: TextInput.AlignRight
                                font.pixelSize: 16
                                maximumLength: 3
                                inputMethodHints: Qt.ImhDigitsOnly
                                // Whole percentages only.
                                validator: RegularExpressionValidator { regularExpression: /\s?[0-9]{0,3}/ }
                                background: Rectangle {
                                    color: "transparent"
                                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#DDDDDD" }
                                }
                                text: page.state.importance[plateRow.index]
                                onTextEdited: page.state.setImportance(plateRow.index, text)
                            }
                            Text {
                                id: percent
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: "%"
                                font.pixelSize: 16
                            }
                        }
                    }
                    Row {
                        spacing: 12
                        Text {
                            text: AppStrings.happySixTotal
                            font.pixelSize: 22
                        }
                        Text {
                            objectName: "happyTotal"
                            text: page.state.total + "%"
                            color: "#FF0000"
                            font.pixelSize: 22
                        }
                    }
                    WideButton {
                        objectName: "happyNext1"
                        text: AppStrings.happyNext
                        onClicked: page.state.next()
                    }
                }
            }

            // Step 2: today's scores.
            Flickable {
                width: viewport.width
                height: viewport.height
                contentHeight: step2.height + 40
                Column {
                    id: step2
                    x: 20
                    y: 16
                    width: parent.width - 40
                    spacing: 6
                    Repeater {
                        model: page.state.scoreQuestions
                        delegate: Column {
                            id: scoreBlock
                            required property int index
                            required property string modelData
                            width: step2.width
                            spacing: 2
                            Text {
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: scoreBlock.modelData
                                font.pixelSize: 14
                            }
                            PercentSlider {
                                objectName: "happyScore_" + scoreBlock.index
                                value: page.state.scores[scoreBlock.index]
                                onMoved: v => page.state.setScore(scoreBlock.index, v)
                            }
                        }
                    }
                    Item { width: 1; height: 10 }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 16
                        Button {
                            id: submit
                            objectName: "happySubmit"
                            width: 100
                            height: 50
                            enabled: !page.state.saving
                            text: page.state.saving ? AppStrings.happyTestSaving : AppStrings.happyScoreBtnText
                            contentItem: Text {
                                text: submit.text
                                color: "white"
                                font.pixelSize: 15
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle { radius: 6; color: submit.enabled ? AppTheme.primary : "#BDBDBD" }
                            onClicked: page.state.submit()
                        }
                        Item {
                            width: 100
                            height: 50
                            Text {
                                objectName: "happyResult"
                                anchors.centerIn: parent
                                text: page.state.resultText
                                color: "#FF0000"
                                font.pixelSize: 28
                            }
                        }
                    }
                }
            }
        }
    }
}
