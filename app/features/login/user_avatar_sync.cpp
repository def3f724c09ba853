/*
 * Handles "PushUserInfo" pushes: the payload is parsed into a name and an avatar, the signed-in
 * member's own stored avatar and record are updated when the name matches, and then the applier
 * runs for any member, the own one included. The default applier writes the member cache and
 * announces the avatar on the bus.
 */
#include "user_avatar_sync.h"

#include "core/state/user_avatar_bus.h"
#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"
#include "features/xmpp/xmpp_push_event.h"

#include <QDebug>

namespace {

// Until the avatar service takes the pushes: the member cache and the bus, for a changed avatar only.
QCoro::Task<bool> applyToMemberCache(QString username, QString avatar)
{
    // Tested here too, because apply() is public and may get values that did not pass the payload
    // parser.
    if (username.isEmpty() || avatar.trimmed().isEmpty() || avatar.trimmed() == QLatin1String("null"))
        co_return false;
    try {
        UserDao& users = UserDao::instance();
        co_await users.open();
        const std::optional<User> cached = co_await users.getUser(username);
        // An avatar the cache already holds is not announced again. A member missing from the
        // cache goes on to the update and the announcement.
        if (cached && cached->avatar == avatar)
            co_return false;
        co_await users.updateAvatar(username, avatar);
    } catch (const std::exception&) {
        // The announcement still goes out; the next profile fetch fixes the cache.
    }
    UserAvatarBus::instance().publish(username, avatar);
    co_return true;
}

} // namespace

// An empty applier is replaced here, so apply() can call it without a test.
UserAvatarSync::UserAvatarSync(RemoteAvatarApplier applier)
    : m_applyRemote(applier ? std::move(applier) : RemoteAvatarApplier(applyToMemberCache))
{
}

std::optional<std::pair<QString, QString>> UserAvatarSync::parseUserAvatarPayload(const QString& text)
{
    const auto map = readPayload(text);
    if (!map)
        return std::nullopt;
    const QString username = entryOf(*map, "username");
    const QString avatar = entryOf(*map, "avatar");
    // Both entries are needed. A JSON null avatar arrives as the text "null" from readPayload()
    // and is refused as well.
    if (username.isEmpty() || avatar.isEmpty() || avatar == QLatin1String("null"))
        return std::nullopt;
    return std::pair{username, avatar};
}

QCoro::Task<> UserAvatarSync::onPush(XmppPushEvent event)
{
    const std::optional<PushMessageIq> push = event.pushIq();
    if (!push || push->type != QLatin1String("PushUserInfo"))
        co_return;
    const auto parsed = parseUserAvatarPayload(push->jsonStr);
    if (!parsed) {
        qInfo().noquote() << QStringLiteral("[Avatar] PushUserInfo payload unparsable: ") + push->jsonStr;
        co_return;
    }
    co_await apply(parsed->first, parsed->second);
}

QCoro::Task<> UserAvatarSync::apply(QString username, QString avatar)
{
    if (username == AppPrefs::username()) {
        // A failing write of the own avatar is not caught: it ends this push's handling.
        co_await AppPrefs::setAvatar(avatar);
        // A failed record patch is only logged, so the applier still runs.
        try {
            co_await patchUserJson("avatar", avatar.toStdString());
        } catch (const std::exception& e) {
            qInfo().noquote() << QStringLiteral("[Avatar] patch userJson failed: ") + QString::fromUtf8(e.what());
        }
    }
    co_await m_applyRemote(username, avatar);
}
