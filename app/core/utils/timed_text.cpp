/*
 * Sets a text and arms a timer that clears it, reporting both changes through changed.
 */
#include "core/utils/timed_text.h"

void TimedText::show(const QString& text, qint64 ms, QObject* context, std::function<void()> changed)
{
    // Otherwise the earlier text's timer would clear the new text too soon.
    m_timer.cancel();
    m_text = text;
    changed();
    m_timer = Clock::instance().singleShot(ms, context, [this, changed] {
        m_text.clear();
        changed();
    });
}
