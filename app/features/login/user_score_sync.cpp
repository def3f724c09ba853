/*
 * Handles "PushUserScore" pushes: the parsed score goes to the member cache, then to the stored
 * record if the member is the signed-in one, and last to the score bus. A standard exception from
 * either write is logged and does not hold up the steps after it.
 */
#include "user_score_sync.h"

#include "core/state/user_score_bus.h"
#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"
#include "features/xmpp/xmpp_push_event.h"

#include <QDebug>

UserScoreSync& UserScoreSync::instance()
{
    // Created on the first call and never deleted, so no destructor runs during static teardown at
    // exit.
    static UserScoreSync* sync = new UserScoreSync;
    return *sync;
}

std::optional<std::pair<QString, qint64>> UserScoreSync::parseUserScorePayload(const QString& text)
{
    const auto map = readPayload(text);
    if (!map)
        return std::nullopt;
    const QString username = entryOf(*map, "username");
    if (username.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Whole decimal numbers only: "12" and "-3" pass, while "12.5" or a missing entry, read as "",
    // rejects the payload.
    const qint64 score = entryOf(*map, "score").toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return std::pair{username, score};
}

QCoro::Task<> UserScoreSync::onPush(XmppPushEvent event)
{
    const std::optional<PushMessageIq> push = event.pushIq();
    if (!push || push->type != QLatin1String("PushUserScore"))
        co_return;
    const auto parsed = parseUserScorePayload(push->jsonStr);
    if (!parsed) {
        qInfo().noquote() << QStringLiteral("[Score] PushUserScore payload unparsable: ") + push->jsonStr;
        co_return;
    }
    co_await applyScore(parsed->first, parsed->second);
}

QCoro::Task<> UserScoreSync::applyScore(QString username, qint64 score)
{
    if (username.isEmpty())
        co_return;
    try {
        UserDao& users = UserDao::instance();
        co_await users.open();
        co_await users.updateScore(username, score);
    } catch (const std::exception& e) {
        qInfo().noquote() << QStringLiteral("[Score] updateScore failed: ") + QString::fromUtf8(e.what());
    }
    if (username == AppPrefs::username()) {
        try {
            // Passed as a number, so a record holding the text "12" stays untouched for a score of
            // 12.
            co_await patchUserJson("score", score);
        } catch (const std::exception& e) {
            qInfo().noquote() << QStringLiteral("[Score] patch userJson failed: ") + QString::fromUtf8(e.what());
        }
    }
    // Sent even when the score is unchanged or a write failed.
    UserScoreBus::instance().publish(username, score);
}
