#pragma once

#include "core/utils/clock.h"

#include <coroutine>
#include <deque>

#include <qcoro/qcorotask.h>

// Lets a test double hold its calls, so a log-out, a second trigger or a destroyed owner lands during the await.
// Open (the default) it lets every call through at once. Closed it holds each call until the test releases it;
// with a delay set, each call first waits that long on the project clock (a fake clock in tests).
class PauseGate {
public:
    PauseGate() = default;
    PauseGate(const PauseGate&) = delete;
    PauseGate& operator=(const PauseGate&) = delete;

    void close() { m_closed = true; }
    // Lets later calls through; held ones stay held.
    void reopen() { m_closed = false; }
    // Lets later calls through and releases every held one, oldest first.
    void open()
    {
        reopen();
        while (!m_held.empty())
            releaseOne();
    }
    // Resumes the oldest held call here and now; the gate stays as it is.
    void releaseOne()
    {
        if (m_held.empty())
            return;
        const std::coroutine_handle<> next = m_held.front();
        m_held.pop_front();
        next.resume();
    }
    int held() const { return int(m_held.size()); }
    void setDelayMs(qint64 ms) { m_delayMs = ms; }

    // Every call of the double awaits this first.
    QCoro::Task<> pass()
    {
        if (m_delayMs > 0)
            co_await Clock::instance().sleep(m_delayMs);
        if (m_closed)
            co_await Held{this};
    }

private:
    struct Held {
        PauseGate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_held.push_back(handle); }
        void await_resume() const noexcept {}
    };

    bool m_closed = false;
    qint64 m_delayMs = 0;
    std::deque<std::coroutine_handle<>> m_held;
};
