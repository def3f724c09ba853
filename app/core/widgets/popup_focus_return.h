#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

// Gives the keys back to the item that had them when a popup that took them closes. The toolkit hands them to the
// window's content item instead, which would leave a page's text field or key handlers deaf after every dialog.
class PopupFocusReturn : public QObject {
    Q_OBJECT

public:
    // Watches `window` for as long as it lives; a second call for the same window does nothing.
    static void install(QQuickWindow* window);

private:
    explicit PopupFocusReturn(QQuickWindow* window);
    void activeFocusChanged();
    void giveBack();

    QQuickWindow* m_window;
    // The last item outside every popup that had the keys.
    QPointer<QQuickItem> m_outside;
    bool m_inPopup = false;
};
