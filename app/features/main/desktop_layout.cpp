/*
 * Pure functions fit the list width to the window; SplitPaneState passes them its unclamped stored
 * width on each read, and a drag stores the limited result.
 */
#include "features/main/desktop_layout.h"

#include <algorithm>

namespace DesktopLayout {

bool applies(bool usesDesktopLayout, qreal windowWidth) { return usesDesktopLayout && windowWidth >= kMinWindowWidth; }

qreal maxListWidth(qreal windowWidth)
{
    // A 900 window gives 900 - 68 - 420 = 412; below 638 the floor of 150 wins, so the clamps'
    // upper bound never drops under their lower one.
    return std::min(kMaxListWidth, std::max(kMinListWidth, windowWidth - kRailWidth - kMinDetailWidth));
}

qreal shownListWidth(qreal storedWidth, qreal windowWidth)
{
    return std::clamp(storedWidth, kMinListWidth, maxListWidth(windowWidth));
}

qreal draggedListWidth(qreal storedWidth, qreal dx, qreal windowWidth)
{
    // Starts from the shown width: 400 stored in an 800 window shows as 312, so dx -10 gives 302
    // at once.
    return std::clamp(shownListWidth(storedWidth, windowWidth) + dx, kMinListWidth, maxListWidth(windowWidth));
}

} // namespace DesktopLayout

SplitPaneState::SplitPaneState(QObject* parent)
    : QObject(parent)
{
}

void SplitPaneState::setStoredWidth(qreal width)
{
    if (m_stored == width)
        return;
    m_stored = width;
    emit changed();
}

void SplitPaneState::setWindowWidth(qreal width)
{
    if (m_window == width)
        return;
    m_window = width;
    emit changed();
}

qreal SplitPaneState::shownWidth() const { return DesktopLayout::shownListWidth(m_stored, m_window); }

qreal SplitPaneState::maxWidth() const { return DesktopLayout::maxListWidth(m_window); }

void SplitPaneState::drag(qreal dx) { setStoredWidth(DesktopLayout::draggedListWidth(m_stored, dx, m_window)); }
