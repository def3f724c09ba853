/*
 * Follows the window's active focus item, remembers the last one outside popups and focuses it
 * again after a popup closes. When focus falls from a popup to nothing or to the content item,
 * giveBack is queued for a later turn of the event loop. The watcher is a child of its window and
 * is deleted with it.
 */
#include "core/widgets/popup_focus_return.h"

#include <QQuickWindow>

#include <utility>

namespace {

bool inPopup(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

} // namespace

void PopupFocusReturn::install(QQuickWindow* window)
{
    if (window && !window->findChild<PopupFocusReturn*>(QString(), Qt::FindDirectChildrenOnly))
        new PopupFocusReturn(window);
}

PopupFocusReturn::PopupFocusReturn(QQuickWindow* window)
    : QObject(window)
    , m_window(window)
{
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &PopupFocusReturn::activeFocusChanged);
    activeFocusChanged();
}

void PopupFocusReturn::activeFocusChanged()
{
    QQuickItem* item = m_window->activeFocusItem();
    if (item && inPopup(item)) {
        m_inPopup = true;
        return;
    }
    // Reads and clears the mark in one step, so a later focus change is not taken for the same
    // popup closing.
    const bool fromPopup = std::exchange(m_inPopup, false);
    if (!item || item == m_window->contentItem()) {
        // The toolkit is still closing the popup here: give the keys back once it is done.
        if (fromPopup && m_outside)
            QMetaObject::invokeMethod(this, &PopupFocusReturn::giveBack, Qt::QueuedConnection);
        else
            m_outside = nullptr;
        return;
    }
    m_outside = item;
}

void PopupFocusReturn::giveBack()
{
    QQuickItem* now = m_window->activeFocusItem();
    // Another item took the focus while this call was queued, and it keeps it.
    if (now && now != m_window->contentItem())
        return;
    if (m_outside && m_outside->window() == m_window && m_outside->isVisible() && m_outside->isEnabled())
        m_outside->forceActiveFocus(Qt::PopupFocusReason);
}
