import QtQuick
import QtQuick.Controls
import Marlowfen

// The login page: mobile number and password, the agreement, the server-switch prompt and the language sheet.
// Decisions live in LoginPageState; this view draws it and forwards the member's gestures.
Item {
    id: page
    objectName: "loginPage"

    property bool otherLogin: false
    property bool locked: false
    readonly property alias pageState: loginState
    readonly property bool busy: loginState.busy

    LoginPageState {
        id: loginState
        otherLogin: page.otherLogin
        locked: page.locked
        onToastRequested: message => AppToast.show(page, message)
        onNavigationRequested: location => AppRouter.go(location)
        onSwitchPromptShownChanged: {
            if (switchPromptShown)
                switchPrompt.open()
        }
    }

    Image {
        // On a page smaller than the picture (750x1334) it is decoded near the size shown rather than at its own
        // (it is held twice, as the decoded image and as its texture), in steps of 128 so that resizing the window
        // rarely decodes it again, and only once the page has its size; never above its own size.
        readonly property bool smallerPage: width <= 750 && height <= 1334
        anchors.fill: parent
        sourceSize: smallerPage ? Qt.size(Math.min(750, Math.ceil(width / 128) * 128),
                                          Math.min(1334, Math.ceil(height / 128) * 128)) : undefined
        source: !smallerPage || (sourceSize.width > 0 && sourceSize.height > 0)
                ? "qrc:/qt/qml/Marlowfen/assets/ui/bg_loading.jpg" : ""
        fillMode: Image.PreserveAspectCrop
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: 300
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 16

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Image {
                    objectName: "loginLogo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 100
                    height: 100
                    source: "qrc:/qt/qml/Marlowfen/assets/ui/ic_launcher_logo.png"
                    sourceSize: Qt.size(200, 200)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Brisloe"
                    color: "white"
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }
            }

            Rectangle {
                id: banner
                objectName: "loginBanner"
                visible: loginState.bannerText !== ""
                width: parent.width
                height: bannerRow.implicitHeight + 20
                radius: AppTheme.noticeRadius
                color: AppTheme.noticeBackground
                Row {
                    id: bannerRow
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Rectangle {
                        width: 18
                        height: 18
                        radius: 9
                        color: AppTheme.noticeText
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            anchors.centerIn: parent
                            text: "i"
                            color: AppTheme.noticeBackground
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                    Text {
                        objectName: "loginBannerText"
                        width: banner.width - 24 - 26
                        text: loginState.bannerText
                        wrapMode: Text.Wrap
                        color: AppTheme.noticeText
                        font.pixelSize: AppTheme.noticeTextSize
                    }
                }
            }

            Rectangle {
                id: panel
                width: parent.width
                height: form.implicitHeight + 32
                radius: 12
                color: AppTheme.surface

                Column {
                    id: form
                    x: 16
                    y: 16
                    width: panel.width - 32
                    spacing: 14

                    Row {
                        spacing: 8
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_phone.png"
                        }
                        TextField {
                            id: mobileField
                            objectName: "mobileField"
                            width: form.width - 32
                            enabled: !page.busy
                            text: loginState.mobile
                            onTextEdited: loginState.mobile = text
                            placeholderText: AppStrings.loginAccountHint
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                        }
                    }

                    Row {
                        spacing: 8
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            source: "qrc:/qt/qml/Marlowfen/assets/ui/icon_login_psd.png"
                        }
                        TextField {
                            id: passwordField
                            objectName: "passwordField"
                            width: form.width - 32
                            enabled: !page.busy
                            echoMode: TextInput.Password
                            text: loginState.password
                            onTextEdited: loginState.password = text
                            placeholderText: AppStrings.loginPasswordHint
                            onAccepted: loginState.login()
                        }
                    }

                    Button {
                        id: loginButton
                        objectName: "loginButton"
                        width: form.width
                        height: 44
                        enabled: !page.busy
                        onClicked: loginState.login()
                        background: Rectangle {
                            radius: AppTheme.buttonRadius
                            color: AppTheme.filledButton
                            opacity: loginButton.enabled ? 1 : 0.6
                        }
                        contentItem: Item {
                            Text {
                                anchors.centerIn: parent
                                visible: !page.busy
                                text: AppStrings.login
                                color: AppTheme.filledButtonText
                                font.pixelSize: AppTheme.filledButtonTextSize
                            }
                            BusyIndicatorDot {
                                objectName: "loginSpinner"
                                anchors.centerIn: parent
                                visible: page.busy
                            }
                        }
                    }

                    Row {
                        width: form.width
                        spacing: 4
                        CheckBox {
                            id: agreeBox
                            objectName: "agreeBox"
                            enabled: !page.busy
                            checked: loginState.termsAgreed
                            onToggled: loginState.termsAgreed = checked
                            padding: 0
                        }
                        Flow {
                            width: form.width - agreeBox.width - 4
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                text: AppStrings.agreeTermsPrefix
                                font.pixelSize: 12
                                color: AppTheme.bodySmallColor
                            }
                            Text {
                                objectName: "userAgreementLink"
                                text: AppStrings.agreeUserAgreement
                                font.pixelSize: 12
                                color: AppTheme.primary
                                TapHandler {
                                    onTapped: TermsPages.showUserAgreement(page)
                                }
                            }
                            Text {
                                text: AppStrings.agreeAnd
                                font.pixelSize: 12
                                color: AppTheme.bodySmallColor
                            }
                            Text {
                                objectName: "privacyPolicyLink"
                                text: AppStrings.agreePrivacyPolicy
                                font.pixelSize: 12
                                color: AppTheme.primary
                                TapHandler {
                                    onTapped: TermsPages.showPrivacyPolicy(page)
                                }
                            }
                        }
                    }

                    Item {
                        width: form.width
                        height: languageLink.implicitHeight
                        Text {
                            id: languageLink
                            objectName: "languageLink"
                            anchors.right: parent.right
                            enabled: !page.busy
                            text: AppStrings.switchLanguage
                            font.pixelSize: 13
                            color: enabled ? AppTheme.primary : AppTheme.fieldHint
                            TapHandler {
                                onTapped: languageSheet.open()
                            }
                        }
                    }
                }
            }
        }
    }

    // Asked when the account is unknown on this server: log in on the other one?
    Popup {
        id: switchPrompt
        objectName: "switchPrompt"
        modal: true
        dim: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 48, 320)
        padding: 20
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // Escape reaches a popup only while it has the focus.
        focus: true
        property bool accepted: false
        onOpened: accepted = false
        onClosed: loginState.answerSwitchPrompt(accepted)
        // Built at the first opening: the closed prompt's bold title would open a second CJK face at start.
        onAboutToShow: switchPromptContent.active = true
        background: Rectangle {
            color: AppTheme.dialogBackground
            radius: 8
        }
        contentItem: Loader {
            id: switchPromptContent
            active: false
            sourceComponent: switchPromptColumn
        }
    }

    Component {
        id: switchPromptColumn
        Column {
            objectName: "switchPromptContent"
            spacing: 14
            Text {
                width: parent.width
                text: AppStrings.userNotFoundOnServer
                color: AppTheme.dialogTitleColor
                font.pixelSize: AppTheme.dialogTitleSize
                font.weight: AppTheme.dialogTitleWeight
            }
            Text {
                width: parent.width
                text: AppStrings.serverSwitchRemind
                wrapMode: Text.Wrap
                color: AppTheme.dialogContentColor
                font.pixelSize: AppTheme.dialogContentSize
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                // Labels drawn as plain text: "&" would otherwise mark a shortcut.
                Button {
                    objectName: "switchCancel"
                    flat: true
                    contentItem: Text {
                        text: AppStrings.cancel
                        color: AppTheme.textButton
                        font.pixelSize: AppTheme.textButtonSize
                    }
                    onClicked: switchPrompt.close()
                }
                Button {
                    objectName: "switchConfirm"
                    flat: true
                    contentItem: Text {
                        text: AppStrings.switchServerLogin
                        color: AppTheme.textButton
                        font.pixelSize: AppTheme.textButtonSize
                    }
                    onClicked: {
                        switchPrompt.accepted = true
                        switchPrompt.close()
                    }
                }
            }
        }
    }

    // The language choice, from the bottom.
    Popup {
        id: languageSheet
        objectName: "languageSheet"
        modal: true
        dim: true
        x: 0
        y: page.height - height
        width: page.width
        padding: 0
        // Built at the first opening, like the prompt: the page needs none of its rows to show.
        onAboutToShow: languageSheetContent.active = true
        background: Rectangle {
            color: AppTheme.dialogBackground
            radius: 12
        }
        contentItem: Loader {
            id: languageSheetContent
            active: false
            sourceComponent: languageColumn
        }
    }

    Component {
        id: languageColumn
        Column {
            Repeater {
                model: loginState.languageRows
                delegate: ItemDelegate {
                    id: languageItem
                    required property var modelData
                    required property int index
                    objectName: "languageRow" + index
                    width: languageSheet.width
                    height: 52
                    leftPadding: 20
                    text: modelData.label
                    // The rows are rebuilt in the new language: close first.
                    onClicked: {
                        const row = index
                        languageSheet.close()
                        loginState.chooseLanguage(row)
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        visible: languageItem.modelData.checked
                        text: "✓"
                        color: AppTheme.primary
                        font.pixelSize: 18
                    }
                }
            }
        }
    }
}
