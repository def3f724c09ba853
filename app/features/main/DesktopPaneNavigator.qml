import QtQuick
import QtQuick.Controls
import Marlowfen

// A right pane's own navigator: its root page is `child` and is never removed; pages opened from inside the pane
// stack above it.
StackView {
    id: pane
    objectName: "desktopPaneNavigator"
    readonly property bool paneNavigator: true
    property Component child
    property string rootPageKey

    initialItem: child

    function openPage(page, properties) {
        return push(AppRouter.pageComponent(pane, page), properties || {})
    }
}
