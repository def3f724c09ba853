#include "core/network/download_slots.h"

QCoro::Task<> DownloadSlots::take()
{
    if (m_inUse < m_capacity) {
        ++m_inUse;
        co_return;
    }
    // The slot comes with the wake-up: giveBack keeps the count for us.
    co_await Awaiter{this};
}

void DownloadSlots::giveBack()
{
    if (!m_waiters.empty()) {
        auto next = m_waiters.front();
        m_waiters.pop_front();
        next.resume();
        return;
    }
    if (m_inUse > 0)
        --m_inUse;
}
