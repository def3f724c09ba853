#pragma once

#include <coroutine>
#include <deque>

#include <qcoro/qcorotask.h>

// A fixed number of places for downloads; takers beyond them wait, first come first served.
class DownloadSlots {
public:
    explicit DownloadSlots(int capacity)
        : m_capacity(capacity)
    {
    }

    // Completes once the caller holds a slot.
    QCoro::Task<> take();
    // Hands the slot to the first waiter, or frees it when nobody waits.
    void giveBack();

    int inUse() const { return m_inUse; }
    int waiting() const { return static_cast<int>(m_waiters.size()); }

private:
    struct Awaiter {
        DownloadSlots* owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { owner->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    int m_capacity;
    int m_inUse = 0;
    std::deque<std::coroutine_handle<>> m_waiters;
};
