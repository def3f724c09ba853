/*
 * Keeps one score per user name and emits changed after storing a different one; the signal
 * carries no data, so receivers ask scoreOf.
 */
#include "core/state/user_score_bus.h"

UserScoreBus& UserScoreBus::instance()
{
    static auto* bus = new UserScoreBus;
    return *bus;
}

void UserScoreBus::publish(const QString& username, qint64 score)
{
    if (username.isEmpty())
        return;
    const auto it = m_scores.constFind(username);
    // A first score of 0 is still stored and announced, since a missing entry differs from 0.
    if (it != m_scores.constEnd() && *it == score)
        return;
    m_scores.insert(username, score);
    emit changed();
}

std::optional<qint64> UserScoreBus::scoreOf(const QString& username) const
{
    const auto it = m_scores.constFind(username);
    if (username.isEmpty() || it == m_scores.constEnd())
        return std::nullopt;
    return *it;
}
