/*
 * Fetches the member's friends and rooms and turns the answers into Friend and Room values. An
 * answer holds one list per field, and a record is spread over these lists at the same index.
 * listQuery() gets the text, readAnswer() makes it a JSON object, and readFriends() or readRooms()
 * puts the records together through Columns. A body that cannot be read ends in an exception,
 * while a readable answer that does not report success gives an empty list.
 */
#include "features/contacts/contact_api.h"

#include "core/config/app_config.h"
#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/utils/lenient.h"
#include "features/xmpp/xmpp_settings.h"

namespace {

// The parallel lists of one answer, read at a record's index with the list's fallback.
class Columns {
public:
    // Keeps only a reference, so the answer must outlive this object.
    explicit Columns(const nlohmann::ordered_json& answer)
        : m_answer(answer)
    {
    }

    // Has to run for a key before count(), text() or flag() asks for it: their at() throws for a
    // key that was never read. A key the answer lacks is split as a null value.
    void read(const char* key)
    {
        m_lists.emplace(key, ContactApi::split(m_answer.value(key, nlohmann::ordered_json())));
    }
    qsizetype count(const char* key) const { return m_lists.at(key).size(); }

    QString text(const char* key, qsizetype index, const QString& fallback = {}) const
    {
        const QStringList& list = m_lists.at(key);
        // The lists may differ in length: a shorter one gives the fallback at its missing places.
        // An entry that is present but empty is returned as it is, without the fallback.
        return index < list.size() ? list[index] : fallback;
    }
    // Whole numbers only (blanks around and a sign allowed); anything else 0.
    qint64 flag(const char* key, qsizetype index) const
    {
        bool ok = false;
        // " 12 " gives 12, while "1.5", "true", a missing entry and a number beyond 64 bits give
        // 0.
        const qint64 value = text(key, index).trimmed().toLongLong(&ok, 10);
        return ok ? value : 0;
    }

private:
    const nlohmann::ordered_json& m_answer;
    std::map<std::string, QStringList> m_lists;
};

bool succeeded(const nlohmann::ordered_json& answer)
{
    const auto it = answer.find("result");
    if (it == answer.end())
        return false;
    // Accepts the boolean true and the exact string "true"; a number 1 or "True" counts as
    // failure. The type is tested first because get() throws on a mismatch.
    return (it->is_boolean() && it->get<bool>()) || (it->is_string() && it->get<std::string>() == "true");
}

} // namespace

ContactApi& ContactApi::instance()
{
    static ContactApi api;
    return api;
}

QStringList ContactApi::split(const nlohmann::ordered_json& value) { return serverListFrom(value); }

nlohmann::ordered_json ContactApi::readAnswer(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The compact map form is braced too; a page or a broken body is not.
    if (!trimmed.startsWith(QLatin1Char('{')) || !trimmed.endsWith(QLatin1Char('}')))
        throw ApiException(AppStrings::parseFailed());
    // The braces show only that the text may be an object, so the decoded value is tested once
    // more.
    nlohmann::ordered_json decoded = ApiClient::decodeResponse(trimmed);
    if (!decoded.is_object())
        throw ApiException(AppStrings::parseFailed());
    return decoded;
}

QList<Friend> ContactApi::readFriends(const nlohmann::ordered_json& answer, const QString& owner)
{
    QList<Friend> friends;
    // The type is tested before Columns is built, since value() throws on anything but an object.
    if (!answer.is_object() || !succeeded(answer))
        return friends;
    Columns c(answer);
    // Each key used in the loop below must be listed here, or its first use throws.
    for (const char* key : {"friend_ids", "usernames", "friends", "friend_names", "hide_friends", "can_chats",
                            "send_videos", "see_hims", "see_goals", "see_happys", "see_plans", "see_abos",
                            "see_results", "see_wisdoms", "ic_notes", "inside_notes", "close_mes", "create_times"})
        c.read(key);
    // This list alone sets the number of records. With three friends and two friend_names the
    // third record shows its user name, and surplus entries in other lists are ignored.
    const qsizetype count = c.count("friends");
    friends.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Friend f;
        f.friendUser = c.text("friends", i);
        f.username = c.text("usernames", i, owner);
        // With user name "a", friend "b" and no id, the key made below is "a/b", so it stays the
        // same from one fetch to the next.
        f.friendId = c.text("friend_ids", i);
        // Without an id every such link would share one row.
        if (f.friendId.isEmpty())
            f.friendId = f.username + QLatin1Char('/') + f.friendUser;
        f.friendName = c.text("friend_names", i, f.friendUser);
        f.hideFriend = c.flag("hide_friends", i);
        f.canChat = c.flag("can_chats", i);
        f.sendVideo = c.flag("send_videos", i);
        f.seeHim = c.flag("see_hims", i);
        f.seeGoal = c.flag("see_goals", i);
        f.seeHappy = c.flag("see_happys", i);
        f.seePlan = c.flag("see_plans", i);
        f.seeAbo = c.flag("see_abos", i);
        f.seeResult = c.flag("see_results", i);
        f.seeWisdom = c.flag("see_wisdoms", i);
        f.icNote = c.flag("ic_notes", i);
        f.insideNote = c.flag("inside_notes", i);
        f.closeMe = c.flag("close_mes", i);
        f.createTime = c.text("create_times", i);
        friends.append(std::move(f));
    }
    return friends;
}

QList<Room> ContactApi::readRooms(const nlohmann::ordered_json& answer, const QString& owner)
{
    QList<Room> rooms;
    if (!answer.is_object() || !succeeded(answer))
        return rooms;
    Columns c(answer);
    for (const char* key : {"roomNames", "naturalNames", "roomIDs", "roomJids", "members", "hideMembers", "closeChats",
                            "canChats", "managers", "roomAvatars"})
        c.read(key);
    // As with the friends, one list sets the count: here a room exists only if roomNames has an
    // entry for it.
    const qsizetype count = c.count("roomNames");
    rooms.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Room r;
        r.roomName = c.text("roomNames", i);
        r.nickname = c.text("naturalNames", i, r.roomName);
        r.roomId = c.text("roomIDs", i);
        r.roomJid = c.text("roomJids", i);
        // Worked out from the address just read, as the answer's lists give no chat type.
        r.chatType = chatTypeOf(r.roomJid);
        r.members = c.text("members", i);
        r.hideMember = c.flag("hideMembers", i);
        r.closeChat = c.flag("closeChats", i);
        r.canChat = c.text("canChats", i);
        r.manager = c.text("managers", i);
        r.avatar = c.text("roomAvatars", i);
        // Comes from the request and not from the answer, so all rooms of one call carry the same
        // owner.
        r.whos = owner;
        rooms.append(std::move(r));
    }
    return rooms;
}

qint64 ContactApi::chatTypeOf(const QString& roomJid)
{
    const XmppSettings& settings = XmppSettings::shared();
    // The group service is tested first and wins if an address contains both names; one that
    // contains neither gives 0.
    if (roomJid.contains(settings.groupRoomService))
        return 1;
    if (roomJid.contains(settings.centreRoomService))
        return 2;
    return 0;
}

// The parameters are taken by value because the coroutine's frame must hold them across the wait.
// Errors of the request and of readAnswer() pass on to the awaiting caller.
QCoro::Task<nlohmann::ordered_json> ContactApi::listQuery(QString servlet, QString type, QString owner)
{
    ApiClient::GetOptions options;
    options.query = {{QStringLiteral("type"), type}, {QStringLiteral("username"), owner}};
    // The host is read from the preferences on each call, so a changed host applies from the next
    // query on.
    const QString url = AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) + servlet;
    const QString text = co_await ApiClient::instance().getText(url, options);
    co_return readAnswer(text);
}

QCoro::Task<QList<Friend>> ContactApi::getFriendsFromServer()
{
    // Read once before the wait: the query and the fallback user name in the records then mean the
    // same member, even if the stored name changes meanwhile.
    const QString owner = AppPrefs::username();
    const nlohmann::ordered_json answer =
        co_await listQuery(QStringLiteral("user"), QStringLiteral("getFriends"), owner);
    co_return readFriends(answer, owner);
}

QCoro::Task<QList<Room>> ContactApi::getRoomsFromWeb()
{
    // Held across the wait for the same reason, here for the owner written into each room.
    const QString owner = AppPrefs::username();
    const nlohmann::ordered_json answer =
        co_await listQuery(QStringLiteral("chat"), QStringLiteral("getRoomsFromWeb"), owner);
    co_return readRooms(answer, owner);
}
