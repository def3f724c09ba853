import QtQuick
import QtQuick.Layouts
import Marlowfen

// The home of a logged-in member: five tabs above a bottom bar (phone layout) or beside a rail (desktop layout).
Item {
    id: shell
    objectName: "mainShell"

    readonly property bool desktop: DesktopLayoutRules.applies(Window.width)
    readonly property MainShellState state: shellState

    MainShellState {
        id: shellState
        chatList.windowWidth: shell.Window.width
    }

    Loader {
        id: layout
        objectName: shell.desktop ? "desktopLayout" : "phoneLayout"
        anchors.fill: parent
        sourceComponent: shell.desktop ? desktopLayout : phoneLayout
    }

    Component {
        id: phoneLayout
        ColumnLayout {
            spacing: 0
            // All five pages stay mounted so each keeps its state while another tab is shown.
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: shellState.currentIndex
                TikTokPage {}
                ConversationListPage { embedded: false }
                AboPage {}
                StoryPage { embedded: false }
                MinePage {}
            }
            BottomTabBar {
                Layout.fillWidth: true
                tabs: shellState.tabs
                onSelected: index => shellState.selectTab(index)
            }
        }
    }

    Component {
        id: desktopLayout
        Row {
            DesktopRail {
                height: parent.height
                tabs: shellState.tabs
                onSelected: index => shellState.selectTab(index)
            }
            Rectangle {
                width: 1
                height: parent.height
                color: AppTheme.divider
            }
            // Only the current tab's content exists; switching builds the next one afresh.
            Loader {
                objectName: "desktopTabContent"
                width: parent.width - DesktopLayoutRules.railWidth - 1
                height: parent.height
                sourceComponent: [videoTab, chatTab, aboTab, storyTab, mineTab][shellState.currentIndex]
            }
        }
    }

    Component {
        id: videoTab
        Item {
            TikTokPage {
                width: Math.min(parent.width, 760)
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }
    Component { id: chatTab; DesktopChatTab { shellState: shell.state } }
    Component { id: aboTab; AboPage {} }
    Component { id: storyTab; StoryDesktopPane {} }
    Component { id: mineTab; MinePage {} }

    // The dependency notice comes after mounting and again after every change of window size or style.
    onDesktopChanged: shellState.dependenciesResolved()
    onWidthChanged: if (shellState.initialized) shellState.dependenciesResolved()
    Component.onCompleted: {
        shellState.mounted(shell)
        shellState.dependenciesResolved()
    }
    Connections {
        target: LanguageController
        function onLangChanged() { shellState.refreshTexts() }
    }
}
