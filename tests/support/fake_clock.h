#pragma once

#include "core/utils/clock.h"

#include <QPointer>

#include <vector>

// A clock whose time moves only when the test says so. Installs itself as the app-wide clock while it lives.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 startMs = 1'700'000'000'000);
    ~FakeClock() override;

    qint64 nowMs() const override { return m_now; }
    TimerHandle singleShot(qint64 ms, QObject* context, std::function<void()> fn) override;
    TimerHandle periodic(qint64 ms, QObject* context, std::function<void()> fn) override;

    // Moves time forward, firing every timer that falls due on the way, in due order (ties: in scheduling order).
    // Posted events (queued continuations) are processed after each fired timer.
    void advance(qint64 ms);
    void setNow(qint64 ms) { m_now = ms; }
    // Timers still pending.
    int pendingTimers() const;
    // Timers scheduled since the clock was made (re-arms included): lets a test wait until code armed one.
    quint64 timersScheduled() const { return m_nextId; }
    // Whether a pending timer falls due exactly at `due` (ms since the epoch).
    bool hasTimerDueAt(qint64 due) const;

private:
    struct Timer {
        quint64 id;
        qint64 due;
        qint64 period; // 0: single shot
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> fn;
        std::shared_ptr<bool> active;
    };

    TimerHandle add(qint64 ms, qint64 period, QObject* context, std::function<void()> fn);

    qint64 m_now;
    quint64 m_nextId = 0;
    std::vector<Timer> m_timers;
};
