#pragma once

#include "push_sync.h"

#include <optional>
#include <utility>

// Turns "PushUserScore" pushes into the member's new score: the member cache, the own stored record and the score
// bus.
class UserScoreSync : public PushSync {
    Q_OBJECT

public:
    static UserScoreSync& instance();

    static std::optional<std::pair<QString, qint64>> parseUserScorePayload(const QString& text);

    QCoro::Task<> applyScore(QString username, qint64 score);

protected:
    QCoro::Task<> onPush(XmppPushEvent event) override;

private:
    UserScoreSync() = default;
};
