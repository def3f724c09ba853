import QtQuick
import QtQuick.Controls
import Marlowfen

// The member's own profile: labelled rows of the member record and the self-description, each changed through a
// wheel, a text dialog, the birth-date wheel or the profession picker; Save stores and sends them.
Rectangle {
    id: page
    objectName: "editUserInfoPage"
    color: AppTheme.pageBackground

    // true after a save; nothing when the page was left otherwise.
    signal closed(var result)

    readonly property EditUserInfoState state: editorState

    EditUserInfoState {
        id: editorState
        onToastRequested: message => AppToast.show(page, message)
        onCloseRequested: saved => page.close(saved)
        onWheelRequested: (key, title, options, start) => {
            wheelSheet.key = key
            wheelSheet.title = title
            wheelSheet.options = options
            wheelSheet.start = start
            wheelSheet.open()
        }
        onBirthdayRequested: (born, months, years) => birthdaySheet.openOn(born, months, years)
        onTextRequested: (key, title, initial) => {
            textDialog.key = key
            textDialog.title = title
            textDialog.hint = initial
            textDialog.initial = initial
            textDialog.open()
        }
        onProfessionRequested: page.pickProfession()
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

    function pickProfession() {
        const opened = PageNavigation.openPanePage(page, "FunctionSelectPage", { maximum: 1 })
        const picker = opened && opened.content ? opened.content : opened
        if (picker)
            picker.closed.connect(answer => editorState.answerProfession(answer))
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        AppBarButton {
            id: back
            objectName: "editUserInfoBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "editUserInfoTitle"
            anchors.centerIn: parent
            text: AppStrings.editUserProfile
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        AppBarButton {
            objectName: "editUserInfoSave"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: AppStrings.save
            enabled: editorState.canSave
            onClicked: editorState.save()
        }
    }

    BusyIndicator {
        objectName: "editUserInfoLoading"
        anchors.centerIn: parent
        running: editorState.loading
        visible: running
    }

    Text {
        objectName: "editUserInfoError"
        visible: !editorState.loading && editorState.errorText !== ""
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: editorState.errorText
        color: AppTheme.bodyMediumColor
        font.pixelSize: AppTheme.bodyMediumSize
    }

    ListView {
        id: rows
        objectName: "editUserInfoRows"
        visible: !editorState.loading && editorState.errorText === ""
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: editorState.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Loader {
            id: row
            required property var modelData
            width: ListView.view.width
            sourceComponent: modelData.section ? sectionRow : valueRow

            Component {
                id: sectionRow
                Text {
                    objectName: "editUserInfoSection_" + row.modelData.key
                    width: row.width
                    height: 40
                    leftPadding: 16
                    verticalAlignment: Text.AlignBottom
                    bottomPadding: 6
                    text: row.modelData.label
                    color: AppTheme.bodySmallColor
                    font.pixelSize: AppTheme.bodySmallSize
                }
            }
            Component {
                id: valueRow
                ItemDelegate {
                    objectName: "editUserInfoRow_" + row.modelData.key
                    width: row.width
                    height: 50
                    enabled: row.modelData.tappable
                    onClicked: editorState.tap(row.modelData.key)
                    background: Rectangle {
                        color: parent.down ? "#F2F2F2" : "white"
                        Rectangle {
                            anchors.bottom: parent.bottom
                            x: 16
                            width: parent.width - 16
                            height: 1
                            color: "#EEEEEE"
                        }
                    }
                    contentItem: Item {
                        Text {
                            id: label
                            anchors.left: parent.left
                            anchors.leftMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.label
                            color: AppTheme.titleMediumColor
                            font.pixelSize: 15
                        }
                        Text {
                            objectName: "editUserInfoValue_" + row.modelData.key
                            anchors.left: label.right
                            anchors.leftMargin: 16
                            anchors.right: chevron.left
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: row.modelData.value
                            color: AppTheme.bodySmallColor
                            font.pixelSize: 15
                        }
                        Text {
                            id: chevron
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.modelData.tappable ? implicitWidth : 0
                            visible: row.modelData.tappable
                            text: "›"
                            color: AppTheme.bodySmallColor
                            font.pixelSize: 22
                        }
                    }
                }
            }
        }
    }

    WheelSheet {
        id: wheelSheet
        property string key
        onFinished: choice => {
            if (choice !== null)
                editorState.answerWheel(key, choice)
        }
    }

    BirthdayWheelSheet {
        id: birthdaySheet
        onFinished: born => {
            if (born !== null)
                editorState.answerBirthday(born)
        }
    }

    TextInputDialog {
        id: textDialog
        property string key
        confirmLabel: AppStrings.confirm
        onFinished: result => editorState.answerText(key, result)
    }

    Component.onCompleted: editorState.start()
}
