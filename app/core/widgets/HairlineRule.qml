import QtQuick

// A divider half a point thick, but never less than one device pixel: on a screen of one pixel per point a half
// pixel falls between two pixel rows and is not drawn.
Rectangle {
    implicitHeight: Math.max(0.5, 1 / Screen.devicePixelRatio)
}
