import QtQuick
import Marlowfen

// The fifth tab: the entry list, or the desktop pane in the desktop style on a window at least 900 wide. The
// account actions ask through the dialog below and speak through toasts.
Item {
    id: page
    objectName: "minePage"

    readonly property MinePageState state: pageState
    readonly property bool desktop: PlatformService.isDesktop && DesktopLayoutRules.applies(Window.width)

    MinePageState {
        id: pageState
        windowWidth: page.Window.width
        onToastRequested: text => AppToast.show(page, text)
    }

    // Pages open on the navigator around the tapped element: the pane's own inside the desktop pane.
    function open(context, key) {
        const target = pageState.pageOf(key)
        if (target.page)
            PageNavigation.openPanePage(context, target.page, target.properties)
        else
            pageState.activate(key)
    }

    Loader {
        objectName: page.desktop ? "mineDesktopLayout" : "minePhoneLayout"
        anchors.fill: parent
        sourceComponent: page.desktop ? desktopLayout : phoneLayout
    }
    Component {
        id: phoneLayout
        MineEntryList {
            state: pageState
            onActivated: (item, key) => page.open(item, key)
        }
    }
    Component {
        id: desktopLayout
        MineDesktopPane {
            state: pageState
            onActivated: (item, key) => page.open(item, key)
        }
    }

    MineDialog {
        state: pageState
    }

    Connections {
        target: LanguageController
        function onLangChanged() { pageState.refresh() }
    }
}
