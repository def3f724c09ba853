#pragma once

class QmlHarness;
class QQuickItem;

// Checks a question dialog is drawn as the app's own rather than in the style's grey: the title (when given) above
// the text, the dialog's ground beside the text, Cancel a text button to the left of OK, and OK filled.
void expectAppDialogLook(QmlHarness& harness, QQuickItem* title, QQuickItem* text, QQuickItem* cancel, QQuickItem* ok);
