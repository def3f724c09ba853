import QtQuick
import QtQuick.Controls
import Marlowfen

// "My Videos": the member's avatar, name and counters on the blue band, the works in a grid of three that reloads
// when pulled down; a work opens the works player, the add button the publish page.
Rectangle {
    id: page
    objectName: "videoManagePage"
    color: AppTheme.pageBackground
    property bool embedded: false

    readonly property VideoManagePageState state: manageState

    VideoManagePageState {
        id: manageState
        onToast: text => AppToast.show(page, text)
    }

    function close() {
        for (let it = page.parent; it; it = it.parent) {
            if (typeof it.pop === "function" && it.depth !== undefined) {
                it.pop()
                return
            }
        }
    }

    function openPublish() {
        if (!manageState.addTapped())
            return
        const opened = PageNavigation.openPanePage(page, "TikTokPublishPage", {})
        const publish = opened && opened.content ? opened.content : opened
        if (publish)
            publish.closed.connect(result => manageState.publishClosed(result === true))
    }

    function openWork(index) {
        PageNavigation.openPanePage(page, "WorksPlayerPage", { works: manageState.works, startIndex: index })
    }

    Rectangle {
        id: header
        width: parent.width
        height: 52 + 40 + band.height
        color: AppTheme.appBarBackground

        AppBarButton {
            objectName: "videoManageBack"
            visible: !page.embedded
            x: 4
            y: 6
            text: "\u2039"
            font.pixelSize: 28
            onClicked: page.close()
        }
        Text {
            objectName: "videoManageTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 14
            text: AppStrings.videoManage
            color: "white"
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
        }
        AppBarButton {
            objectName: "videoManageAdd"
            anchors.right: parent.right
            y: 6
            text: "+"
            font.pixelSize: 26
            ToolTip.text: AppStrings.publishWork
            ToolTip.visible: hovered
            onClicked: page.openPublish()
        }
        Text {
            objectName: "videoManageTab"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 58
            text: AppStrings.tabMyWorks
            color: "white"
            font.pixelSize: 15
            font.bold: true
            Rectangle {
                anchors.top: parent.bottom
                anchors.topMargin: 4
                anchors.horizontalCenter: parent.horizontalCenter
                width: 24
                height: 2
                color: "white"
            }
        }
        Row {
            id: band
            y: 92
            x: 16
            height: 84
            spacing: 14
            CachedAvatar {
                objectName: "videoManageAvatar"
                anchors.verticalCenter: parent.verticalCenter
                radius: 30
                url: manageState.avatarUrl
                backgroundColor: "#33FFFFFF"
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    objectName: "videoManageName"
                    text: manageState.name
                    color: "white"
                    font.bold: true
                    font.pixelSize: 17
                }
                Row {
                    spacing: 24
                    Repeater {
                        model: [
                            { value: manageState.likesText, label: AppStrings.tiktokLikes },
                            { value: manageState.followingText, label: AppStrings.tiktokFollow },
                            { value: manageState.followersText, label: AppStrings.tiktokFans }
                        ]
                        Column {
                            id: counter
                            required property var modelData
                            required property int index
                            objectName: "videoManageCounter" + index
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: counter.modelData.value
                                color: "white"
                                font.bold: true
                                font.pixelSize: 15
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: counter.modelData.label
                                color: "#DDFFFFFF"
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    }

    GridView {
        id: grid
        objectName: "videoManageGrid"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        cellWidth: width / 3
        cellHeight: cellWidth
        model: manageState.works
        boundsBehavior: Flickable.DragOverBounds
        // Pulled down past its top, the list loads again.
        onDragEnded: if (contentY < -60) manageState.refresh()

        header: Item {
            width: grid.width
            height: manageState.view === "grid" ? 0 : 400
            BusyIndicator {
                objectName: "videoManageLoading"
                anchors.centerIn: parent
                visible: manageState.view === "loading"
                running: visible
            }
            Text {
                objectName: "videoManageEmpty"
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: manageState.view === "empty"
                text: manageState.emptyText
                color: "grey"
            }
        }

        delegate: Item {
            id: cell
            required property var modelData
            required property int index
            objectName: "videoManageWork" + index
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                color: "#E0E0E0"
                clip: true
                Text {
                    anchors.centerIn: parent
                    text: "\uD83C\uDF9E"
                    font.pixelSize: 28
                    color: "#9E9E9E"
                }
                CachedNetImage {
                    anchors.fill: parent
                    url: cell.modelData.imgUrl
                    fit: Image.PreserveAspectCrop
                    tapToRetry: false
                    errorBuilder: Component { Item {} }
                }
                Text {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    text: "\u25B6"
                    color: "white"
                    font.pixelSize: 14
                    style: Text.Outline
                    styleColor: "#66000000"
                }
            }
            TapHandler {
                onTapped: page.openWork(cell.index)
            }
        }
    }
}
