#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

// A handle to a scheduled timer; copies share the timer. Cancelling twice is harmless.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::function<void()> cancel, std::shared_ptr<bool> active);

    void cancel();
    bool isActive() const;

private:
    std::shared_ptr<std::function<void()>> m_cancel;
    std::shared_ptr<bool> m_active;
};

// Every "now" and every delay of the app goes through the clock, so tests can move time instead of waiting.
class Clock {
public:
    virtual ~Clock() = default;

    // Epoch milliseconds.
    virtual qint64 nowMs() const = 0;
    QDateTime nowLocal() const;

    // Runs fn once after ms; never when context is gone (context may be null).
    virtual TimerHandle singleShot(qint64 ms, QObject* context, std::function<void()> fn) = 0;
    // Runs fn every ms until cancelled or context is gone.
    virtual TimerHandle periodic(qint64 ms, QObject* context, std::function<void()> fn) = 0;

    // Completes after ms.
    QCoro::Task<> sleep(qint64 ms);

    static Clock& instance();
    // Replaces the app-wide clock (tests); null restores the real one. The caller keeps ownership.
    static void setInstance(Clock* clock);
};

// The clock of a running program, over Qt timers.
class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    TimerHandle singleShot(qint64 ms, QObject* context, std::function<void()> fn) override;
    TimerHandle periodic(qint64 ms, QObject* context, std::function<void()> fn) override;

private:
    TimerHandle start(qint64 ms, QObject* context, std::function<void()> fn, bool repeat);
};
