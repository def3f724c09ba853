import QtQuick
import QtQuick.Controls
import Marlowfen

// The first tab: the feed one video per screen, the overlay of the video on screen with sound, block and report,
// and the loading, empty and failed views.
Rectangle {
    id: page
    objectName: "tikTokPage"
    readonly property TikTokPageState state: pageState
    readonly property alias pager: pager
    color: "black"

    TikTokPageState {
        id: pageState
        onToast: text => AppToast.show(page, text)
        // The feed stays on the active video when the list moves under it (a blocked author's videos removed).
        onChanged: {
            if (pageState.view !== "feed" || pager.count === 0)
                return
            const target = pageState.jumpTarget(pager.currentIndex)
            if (target >= 0 && target < pager.count)
                pager.positionViewAtIndex(target, ListView.Beginning)
            if (target >= 0 && target < pager.count)
                pager.currentIndex = target
        }
    }

    Rectangle {
        id: bar
        objectName: "tikTokTitleBar"
        width: parent.width
        height: 52
        color: AppTheme.appBarBackground
        z: 2
        Text {
            anchors.centerIn: parent
            text: AppStrings.tabCenter
            color: "white"
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        BusyIndicator {
            objectName: "tikTokLoading"
            anchors.centerIn: parent
            visible: pageState.view === "loading"
            running: visible
            palette.dark: "white"
        }

        Column {
            objectName: "tikTokEmpty"
            anchors.centerIn: parent
            visible: pageState.view === "empty"
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u25AD"
                color: "#BDBDBD"
                font.pixelSize: 64
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppStrings.noVideo
                color: "#BDBDBD"
                font.pixelSize: 16
            }
        }

        Column {
            objectName: "tikTokFailed"
            anchors.centerIn: parent
            visible: pageState.view === "failed"
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u29B8"
                color: "#BDBDBD"
                font.pixelSize: 56
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppStrings.loadFailed
                color: "#BDBDBD"
                font.pixelSize: 16
            }
            Button {
                objectName: "tikTokRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                text: "\u21BB " + AppStrings.retry
                palette.buttonText: "white"
                background: Rectangle { color: "transparent"; border.color: "#BDBDBD"; radius: 18 }
                onClicked: pageState.retry()
            }
        }

        ListView {
            id: pager
            objectName: "tikTokPager"
            anchors.fill: parent
            visible: pageState.view === "feed"
            model: pageState.view === "feed" ? pageState.controller.videoModel : null
            orientation: ListView.Vertical
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: height
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            // Only the pages in view hold a player.
            cacheBuffer: 0
            reuseItems: false
            // A swipe moves the active video as soon as the next page is more than half in.
            onCurrentIndexChanged: {
                if (moving || dragging || flicking)
                    pageState.pageChanged(currentIndex)
            }
            delegate: VideoFeedPage {
                required property int index
                required property var model
                width: pager.width
                height: pager.height
                videoUrl: model.videoUrl
                coverUrl: model.imgUrl
                active: index === pageState.activeIndex
            }
        }

        // The overlay of the active video.
        Item {
            objectName: "tikTokOverlay"
            anchors.fill: parent
            visible: pageState.view === "feed" && pageState.hasActive

            Text {
                objectName: "tikTokTitle"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                anchors.rightMargin: 76
                text: pageState.activeTitle
                color: "white"
                font.pixelSize: 15
                maximumLineCount: 3
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                style: Text.Raised
                styleColor: "#66000000"
            }

            Column {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                anchors.bottomMargin: 24
                spacing: 14

                VideoOverlayButton {
                    objectName: "tikTokAvatar"
                    CachedAvatar {
                        anchors.centerIn: parent
                        radius: 21
                        url: pageState.activeAvatarUrl
                        placeholder: Component {
                            Image { source: "qrc:/qt/qml/Marlowfen/assets/ui/default_avatar.png"; fillMode: Image.PreserveAspectFit }
                        }
                    }
                }
                VideoOverlayButton {
                    objectName: "tikTokSound"
                    icon: pageState.muted ? "dkplayer_selector_mute_blue_button.png" : "dkplayer_selector_sound_blue_button.png"
                    onTapped: pageState.toggleMute()
                }
                VideoOverlayButton {
                    objectName: "tikTokBlock"
                    symbol: pageState.activeBlocked ? "\u2714" : "\u2298"
                    onTapped: pageState.openBlockDialog()
                }
                VideoOverlayButton {
                    objectName: "tikTokReport"
                    icon: "dkplayer_selector_report_blue_button.png"
                    onTapped: pageState.openReportDialog()
                }
            }
        }
    }

    ConfirmDialog {
        id: blockDialog
        objectName: "tikTokBlockDialog"
        modal: true
        visible: pageState.dialog === "block"
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.width - 48, 360)
        title: pageState.dialogTitle
        closePolicy: Popup.NoAutoClose
        text: pageState.dialogText
        titleObjectName: "tikTokBlockTitle"
        textObjectName: "tikTokBlockText"
        cancelObjectName: "tikTokBlockCancel"
        okObjectName: "tikTokBlockConfirm"
        onCancelClicked: pageState.closeDialog()
        onOkClicked: pageState.confirmBlock()
    }

    // The same reasons, and the same dialog, as a report from a member's page.
    ReportReasonDialog {
        objectName: "tikTokReportDialog"
        focus: true
        visible: pageState.dialog === "report"
        onFinished: reason => {
            if (reason !== null)
                pageState.chooseReason(reason)
            else if (pageState.dialog === "report")
                pageState.closeDialog()
        }
    }

    Component.onCompleted: Qt.callLater(pageState.firstFrame)
}
