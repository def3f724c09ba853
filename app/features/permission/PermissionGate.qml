import QtQuick
import Marlowfen

// Shows what `content` makes only while the rule passes; otherwise an empty box of no size.
Item {
    id: gate

    property alias rule: gateState.rule
    property alias label: gateState.label
    property Component content
    // The rule passed: the content is shown.
    readonly property bool allowed: gateState.allowed

    implicitWidth: loader.item ? loader.implicitWidth : 0
    // The content's own height: the loader's follows the gate's size, which a caller may bind to this.
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    PermissionGateState {
        id: gateState
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: gateState.allowed
        sourceComponent: gate.content
    }
}
