import QtQuick
import Marlowfen

// The frame of every page: the desktop layout fills the window; otherwise the page sits in a column at most
// 450 wide on a dark background. The page is wrapped in the other-login guard, which watches the app's chat
// controller.
Rectangle {
    id: frame
    objectName: "pageFrame"

    property string page
    property var pageArguments: ({})
    property string location
    readonly property bool desktop: DesktopLayoutRules.applies(width)
    readonly property Item content: holder.pageItem

    color: desktop ? AppTheme.desktopBackground : AppTheme.phoneFrameBackground

    OtherLoginGuard {
        id: guard
        objectName: "otherLoginGuard"
        controller: AppControllers.startedChat
        width: frame.desktop ? frame.width : Math.min(frame.width, DesktopLayoutRules.phoneFrameWidth)
        height: frame.height
        anchors.horizontalCenter: frame.horizontalCenter

        Item {
            id: holder
            objectName: "pageHolder"
            anchors.fill: parent
            clip: true
            property Item pageItem: null
        }
    }

    Component.onCompleted: {
        const component = AppRouter.pageComponent(frame, page)
        if (!component)
            return
        const item = component.createObject(holder, pageArguments)
        if (item)
            item.anchors.fill = holder
        holder.pageItem = item
    }
}
