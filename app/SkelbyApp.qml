import QtQuick
import QtQuick.Controls
import Marlowfen

// The root view: hosts the router's page stack; every page is shown inside a page frame.
Item {
    id: root
    objectName: "skelbyApp"
    anchors.fill: parent

    // The app's root navigator: full-screen pages go here (over rail and panes alike).
    readonly property alias navigator: pageStack

    Component {
        id: frameComponent
        PageFrame {}
    }

    function framed(page) {
        return { page: page.page, pageArguments: page.arguments, location: page.location }
    }

    StackView {
        id: pageStack
        objectName: "pageStack"
        anchors.fill: parent

        // Full-screen pages opened by the views: framed like every routed page.
        function openPage(page, properties) {
            return push(frameComponent, { page: page, pageArguments: properties, location: "" })
        }
        // The same in place of the top page.
        function replacePage(page, properties) {
            return replace(frameComponent, { page: page, pageArguments: properties, location: "" })
        }
    }

    Connections {
        target: AppRouter
        function onNavigated(op, page) {
            switch (op) {
            case AppRouter.ReplaceAll:
                pageStack.clear(StackView.Immediate)
                pageStack.push(frameComponent, root.framed(page), StackView.Immediate)
                break
            case AppRouter.Push:
                pageStack.push(frameComponent, root.framed(page))
                break
            case AppRouter.ReplaceTop:
                pageStack.replace(frameComponent, root.framed(page))
                break
            case AppRouter.Pop:
                pageStack.pop()
                break
            }
        }
    }

    Component.onCompleted: {
        PageNavigation.rootNavigator = pageStack
        RootView.mounted(root)
        AppRouter.go("/")
    }
    Component.onDestruction: RootView.released()
}
