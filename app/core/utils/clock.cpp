/*
 * Supplies the time and timers through a replaceable clock: instance() gives the override when one
 * is set, else a static SystemClock. A sleeping coroutine is resumed from a singleShot callback of
 * the clock it was called on. Both kinds of system timer are built in start, where one shared flag
 * tells every handle copy whether the timer still runs.
 */
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>

TimerHandle::TimerHandle(std::function<void()> cancel, std::shared_ptr<bool> active)
    : m_cancel(std::make_shared<std::function<void()>>(std::move(cancel)))
    , m_active(std::move(active))
{
}

void TimerHandle::cancel()
{
    if (m_cancel && *m_cancel) {
        // Emptied before the call, so a second cancel, from a copy or from within fn, finds
        // nothing to run.
        auto fn = std::exchange(*m_cancel, nullptr);
        fn();
    }
}

bool TimerHandle::isActive() const { return m_active && *m_active; }

QDateTime Clock::nowLocal() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

namespace {

struct SleepAwaiter {
    Clock* clock;
    qint64 ms;

    // A delay of zero or less completes at once, without a timer or a turn of the event loop.
    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        clock->singleShot(ms, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

Clock* g_override = nullptr;

} // namespace

QCoro::Task<> Clock::sleep(qint64 ms) { co_await SleepAwaiter{this, ms}; }

Clock& Clock::instance()
{
    static SystemClock systemClock;
    return g_override ? *g_override : systemClock;
}

void Clock::setInstance(Clock* clock) { g_override = clock; }

qint64 SystemClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

TimerHandle SystemClock::singleShot(qint64 ms, QObject* context, std::function<void()> fn)
{
    return start(ms, context, std::move(fn), false);
}

TimerHandle SystemClock::periodic(qint64 ms, QObject* context, std::function<void()> fn)
{
    return start(ms, context, std::move(fn), true);
}

TimerHandle SystemClock::start(qint64 ms, QObject* context, std::function<void()> fn, bool repeat)
{
    // Without a context the timer lives on the application object (or on its own when there is none yet).
    QObject* parent = context ? context : QCoreApplication::instance();
    auto* timer = new QTimer(parent);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    auto active = std::make_shared<bool>(true);
    QPointer<QTimer> guard(timer);
    QObject::connect(timer, &QTimer::timeout, timer, [guard, active, repeat, fn = std::move(fn)] {
        // The flag and the deletion are settled before fn runs: fn may schedule anew or destroy
        // the context, and the timer with it.
        if (!repeat) {
            *active = false;
            guard->deleteLater();
        }
        fn();
    });
    // Covers a context that dies first: it deletes its child timer, and the handles then report
    // inactive.
    QObject::connect(timer, &QObject::destroyed, [active] { *active = false; });
    // QTimer takes an int, so longer waits are cut to 2147483647 ms (about 24.8 days) and negative
    // ones become 0.
    timer->start(static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    return TimerHandle(
        [guard, active] {
            *active = false;
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        },
        active);
}
