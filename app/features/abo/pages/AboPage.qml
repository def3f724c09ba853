import QtQuick
import QtQuick.Controls
import Marlowfen

// The ABO tab: the own happiness dashboard with the plate menu and the team button, or, in the desktop style on a
// window at least 900 wide, the section list beside the chosen section. Narrowing the window keeps the chosen
// section and the list's width for when it widens again.
Item {
    id: page
    objectName: "aboPage"

    readonly property AboPageState state: pageState

    AboPageState {
        id: pageState
        windowWidth: page.Window.width
    }
    Component.onCompleted: Qt.callLater(pageState.firstFrame)

    // The test over the whole window; its closing reloads the dashboard while this page lives.
    function openHappyTest() {
        const frame = PageNavigation.pushFullScreenPage(page, "HappyTestPage", {})
        const opened = frame ? (frame.content !== undefined ? frame.content : frame) : null
        if (opened && opened.closed)
            opened.closed.connect(pageState.happyTestClosed)
    }
    function openTeamPage() {
        const frame = PageNavigation.pushFullScreenPage(page, "TeamTodoPage", { embedded: false })
        const opened = frame ? (frame.content !== undefined ? frame.content : frame) : null
        if (opened && opened.closed)
            opened.closed.connect(pageState.teamPageClosed)
    }
    function choosePlate(key) {
        const location = pageState.menuLocation(key)
        if (location === "")
            page.openHappyTest()
        else
            AppRouter.push(location)
    }

    Loader {
        objectName: pageState.desktopDualPane ? "aboDesktopLayout" : "aboPhoneLayout"
        anchors.fill: parent
        // A page made before it is placed in a window knows no width yet: one layout, once it has one.
        active: page.Window.window !== null
        sourceComponent: pageState.desktopDualPane ? desktopLayout : phoneLayout
    }
    Component {
        id: phoneLayout
        AboPhoneLayout {
            state: pageState
            onHappyTestRequested: page.openHappyTest()
            onTeamPageRequested: page.openTeamPage()
            onPlateChosen: key => page.choosePlate(key)
        }
    }
    Component {
        id: desktopLayout
        AboDesktopPane {
            state: pageState
            onHappyTestRequested: page.openHappyTest()
        }
    }
}
