import QtQuick
import Marlowfen

// The desktop chat tab: the conversation list at its adjustable width, the splitter, and the chosen conversation
// in a pane of its own. Another conversation replaces the whole pane, pages opened inside it included.
Row {
    id: tab
    objectName: "desktopChatTab"
    required property MainShellState shellState

    ConversationListPage {
        objectName: "desktopConversationList"
        width: tab.shellState.chatList.shownWidth
        height: tab.height
        embedded: true
        onOpen: conversation => tab.shellState.openDesktopChat(conversation.chatName, conversation.title)
    }
    DesktopSplitter {
        height: tab.height
        onDragged: dx => tab.shellState.chatList.drag(dx)
    }
    Loader {
        id: pane
        objectName: "desktopChatPane"
        width: tab.width - tab.shellState.chatList.shownWidth - 6
        height: tab.height
        property string paneKey: tab.shellState.desktopPaneKey
        sourceComponent: paneComponent
        // A new identity: a fresh navigator.
        onPaneKeyChanged: {
            active = false
            active = true
        }
    }
    Component {
        id: paneComponent
        DesktopPaneNavigator {
            rootPageKey: "desktop-pane-root"
            child: tab.shellState.desktopChatName === "" ? placeholder : chat
        }
    }
    Component {
        id: placeholder
        DesktopChatPlaceholder {}
    }
    Component {
        id: chat
        ChatPage {
            objectName: "desktop-chat-" + chatName
            chatName: tab.shellState.desktopChatName
            title: tab.shellState.desktopChatTitle
            embedded: true
        }
    }
}
