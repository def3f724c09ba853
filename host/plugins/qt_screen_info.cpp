/*
 * Answers size and scale questions for the screen the window is on, falling back to the primary
 * screen. With no screen at all, the answers are an empty rectangle and 1.0.
 */
#include "plugins/qt_screen_info.h"

#include <QGuiApplication>
#include <QScreen>

QtScreenInfo::QtScreenInfo(QWindow* window)
    : m_window(window)
{
}

QScreen* QtScreenInfo::screen() const
{
    if (m_window && m_window->screen())
        return m_window->screen();
    return QGuiApplication::primaryScreen();
}

QRect QtScreenInfo::availableGeometry() const
{
    QScreen* s = screen();
    return s ? s->availableGeometry() : QRect();
}

qreal QtScreenInfo::devicePixelRatio() const
{
    QScreen* s = screen();
    return s ? s->devicePixelRatio() : 1.0;
}
