/*
 * Carries out the app's window requests on the host's QQuickWindow. Each call first checks the
 * QPointer, so after the window is destroyed the setters do nothing to it and size returns an
 * invalid QSize. The minimum size is also remembered here, because setResizable overwrites the
 * window's own.
 */
#include "plugins/quick_window_manager.h"

#include <QScreen>

namespace {
// Qt's own upper bound for window sizes.
constexpr int kMaxWindowSize = (1 << 24) - 1;
} // namespace

QuickWindowManager::QuickWindowManager(QQuickWindow* window)
    : m_window(window)
{
}

// The host creates the window before it registers this plug-in, so there is nothing to wait for.
QCoro::Task<> QuickWindowManager::ensureInitialized() { co_return; }

QCoro::Task<> QuickWindowManager::waitUntilReadyToShow() { co_return; }

void QuickWindowManager::setSize(QSize logicalSize)
{
    if (m_window)
        m_window->resize(logicalSize);
}

QSize QuickWindowManager::size() const { return m_window ? m_window->size() : QSize(); }

void QuickWindowManager::setMinimumSize(QSize logicalSize)
{
    m_minimum = logicalSize;
    if (m_window)
        m_window->setMinimumSize(logicalSize);
}

void QuickWindowManager::center()
{
    if (!m_window || !m_window->screen())
        return;
    const QRect available = m_window->screen()->availableGeometry();
    QRect frame = m_window->geometry();
    // With a 1280x720 window and an available area of 1920x1040 at 0,0, the top left becomes
    // 320,160.
    frame.moveCenter(available.center());
    m_window->setPosition(frame.topLeft());
}

void QuickWindowManager::setTitle(const QString& title)
{
    if (m_window)
        m_window->setTitle(title);
}

void QuickWindowManager::show()
{
    if (m_window)
        m_window->show();
}

void QuickWindowManager::focus()
{
    if (m_window)
        m_window->requestActivate();
}

void QuickWindowManager::setResizable(bool resizable)
{
    if (!m_window)
        return;
    if (resizable) {
        m_window->setMinimumSize(m_minimum);
        m_window->setMaximumSize(QSize(kMaxWindowSize, kMaxWindowSize));
    } else {
        // Equal limits fix the size: at 1280x720 both become 1280x720, and unlocking brings back
        // m_minimum.
        m_window->setMinimumSize(m_window->size());
        m_window->setMaximumSize(m_window->size());
    }
}
