/*
 * Suspends a coroutine until a player event or a deadline reports first.
 */
#include "features/media/player_wait.h"

#include "core/utils/clock.h"

#include <qcoro/qcorosignal.h>

void PlayerWait::finish(Outcome outcome)
{
    if (m_done)
        return;
    m_done = true;
    m_outcome = std::move(outcome);
    emit done();
}

QCoro::Task<PlayerWait::Outcome> PlayerWait::wait(qint64 ms, Outcome onDeadline)
{
    TimerHandle deadline = Clock::instance().singleShot(ms, this, [this, onDeadline] { finish(onDeadline); });
    // An outcome reported earlier has already emitted done(), so awaiting the signal then would
    // miss it.
    if (!m_done)
        co_await qCoro(this, &PlayerWait::done);
    deadline.cancel();
    Outcome outcome = m_outcome;
    co_return outcome;
}
