/*
 * Keeps timers in an unsorted vector and fires them from advance(), which looks for the earliest
 * due one on each pass. A timer and its handle share one flag, so cancelling only clears the flag
 * and the entry is erased on a later pass.
 */
#include "support/fake_clock.h"

#include <QCoreApplication>

#include <algorithm>

FakeClock::FakeClock(qint64 startMs)
    : m_now(startMs)
{
    Clock::setInstance(this);
}

FakeClock::~FakeClock() { Clock::setInstance(nullptr); }

TimerHandle FakeClock::singleShot(qint64 ms, QObject* context, std::function<void()> fn)
{
    return add(ms, 0, context, std::move(fn));
}

TimerHandle FakeClock::periodic(qint64 ms, QObject* context, std::function<void()> fn)
{
    // A period of 0 marks a single shot in add(), so a zero interval is raised to 1 ms to keep it
    // repeating.
    return add(ms, std::max<qint64>(ms, 1), context, std::move(fn));
}

TimerHandle FakeClock::add(qint64 ms, qint64 period, QObject* context, std::function<void()> fn)
{
    auto active = std::make_shared<bool>(true);
    const quint64 id = m_nextId++;
    m_timers.push_back(
        Timer{id, m_now + std::max<qint64>(ms, 0), period, context != nullptr, context, std::move(fn), active});
    return TimerHandle([active] { *active = false; }, active);
}

int FakeClock::pendingTimers() const
{
    return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(), [](const Timer& t) { return *t.active; }));
}

bool FakeClock::hasTimerDueAt(qint64 due) const
{
    return std::any_of(m_timers.begin(), m_timers.end(), [due](const Timer& t) { return *t.active && t.due == due; });
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    QCoreApplication::processEvents();
    for (;;) {
        // hasContext tells a context that was destroyed from one that was never given; only the
        // first drops the timer.
        std::erase_if(m_timers, [](const Timer& t) { return !*t.active || (t.hasContext && !t.context); });
        auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.id < b.id;
        });
        if (next == m_timers.end() || next->due > target)
            break;
        m_now = next->due;
        // Copied, and the timer re-armed or ended, before the call: fn may add timers, and a
        // reallocated vector would leave `next` dangling.
        auto fn = next->fn;
        if (next->period > 0) {
            // From time 0, a 100 ms periodic timer under advance(250) fires at 100 and 200, and
            // the clock ends at 250. The new id puts it behind timers already waiting for the same
            // moment.
            next->due += next->period;
            next->id = m_nextId++;
        } else {
            *next->active = false;
        }
        fn();
        QCoreApplication::processEvents();
    }
    m_now = target;
}
