import QtQuick
import QtQuick.Controls
import Marlowfen

// The tab's scrolling column: offline banner, header, story strip, the three sections and the profile table.
Flickable {
    id: body
    required property StoryTabState tabState
    signal avatarTapped()
    signal listRequested(int pos)
    signal profileRequested()

    contentWidth: width
    contentHeight: column.height + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        width: body.width

        OfflineBanner {
            objectName: "storyOfflineBanner"
            visible: body.tabState.offline
            height: visible ? implicitHeight : 0
        }

        Rectangle {
            objectName: "storyHeader"
            width: parent.width
            height: 150
            color: "white"
            CachedAvatar {
                id: avatar
                objectName: "storyAvatar"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 12
                radius: 50
                backgroundColor: "#BBDEFB"
                url: body.tabState.avatarUrl
                placeholder: Component {
                    Text {
                        objectName: "storyAvatarLetter"
                        text: body.tabState.letter
                        color: "#1976D2"
                        font.pixelSize: 40
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                TapHandler { onTapped: body.avatarTapped() }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                Text {
                    anchors.baseline: points.baseline
                    text: AppStrings.pointsLabel
                    font.pixelSize: 14
                    color: AppTheme.listText
                }
                Text {
                    id: points
                    objectName: "storyPoints"
                    text: body.tabState.points
                    font.pixelSize: 18
                    color: "#E53935"
                }
            }
        }

        StoryHeaderRow {
            objectName: "storyListHeader"
            width: parent.width
            title: AppStrings.myStory
            linkName: "storyListEdit"
            onLinkTapped: body.listRequested(0)
        }

        Item {
            objectName: "storyStrip"
            width: parent.width
            height: 140
            Text {
                objectName: "storyNoStories"
                anchors.centerIn: parent
                visible: body.tabState.tiles.length === 0
                text: AppStrings.noStory
                font.pixelSize: 13
                color: "#9E9E9E"
            }
            ListView {
                id: strip
                objectName: "storyStripList"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: body.tabState.tiles
                delegate: StoryTile {
                    required property var modelData
                    required property int index
                    objectName: "storyTile_" + index
                    height: strip.height
                    tile: modelData
                    onTapped: body.listRequested(index)
                }
            }
        }

        StorySectionCard {
            objectName: "storySection_0"
            width: parent.width
            title: AppStrings.whoAmI
            text: body.tabState.intro
            onEdit: body.tabState.editSection(0)
        }
        StorySectionCard {
            objectName: "storySection_1"
            width: parent.width
            title: AppStrings.myGoal
            text: body.tabState.myGoal
            onEdit: body.tabState.editSection(1)
        }
        StorySectionCard {
            objectName: "storySection_2"
            width: parent.width
            title: AppStrings.supportEarth
            text: body.tabState.supportMission
            onEdit: body.tabState.editSection(2)
        }

        StoryHeaderRow {
            objectName: "storyProfileHeader"
            width: parent.width
            title: AppStrings.profileInfo
            linkName: "storyProfileEdit"
            onLinkTapped: body.profileRequested()
        }

        StoryInfoTable {
            objectName: "storyInfoTable"
            width: parent.width
            rows: body.tabState.infoRows
        }
    }
}
