/*
 * Answers the user, chat and safety servlets from plain lists that a test fills and may change at
 * any moment. serve() binds handlers to this object, and each one runs whileAnswering before it
 * builds its answer, so a change made by that hook already shows in the same answer. Friends and
 * rooms go out as parallel columns: one string per field, where item n of a column belongs to the
 * same link or room as item n of the next.
 */
#include "support/standin_community.h"

#include <nlohmann/json.hpp>

namespace {

// Parts the items of a column. An item that holds this sign itself would count as two and shift
// the rest of its column.
const QString kItemSeparator = QStringLiteral("§");

// Empty items keep their place, which holds the columns in step: "Ann", "" and "Bob" give
// "Ann§§Bob".
std::string joined(const QStringList& items) { return items.join(kItemSeparator).toStdString(); }

// "none" in the server's words: a member without friends or rooms gets a failed result, not empty lists.
QByteArray noRecords() { return R"({"result":"false"})"; }

} // namespace

void StandinCommunity::serve(StandinServer& server)
{
    server.onServlet(QStringLiteral("user"), [this](const StandinRequest& r) { return userServlet(r); });
    server.onServlet(QStringLiteral("chat"), [this](const StandinRequest& r) { return chatServlet(r); });
    server.onServlet(QStringLiteral("safety"), [this](const StandinRequest& r) {
        // Stored before the hook runs, so the hook already finds this report in `reports`.
        reports.append(r);
        if (whileAnswering)
            whileAnswering(r);
        // Read after the hook, which may still replace the reply for this very request.
        return safetyReply;
    });
}

void StandinCommunity::addMember(const QString& username, const QString& nickname, const QString& avatar)
{
    members.append({username, nickname, avatar});
}

StandinReply StandinCommunity::userServlet(const StandinRequest& request)
{
    const QString type = request.queryValue(QStringLiteral("type"));
    const QString username = request.queryValue(QStringLiteral("username"));
    if (whileAnswering)
        whileAnswering(request);
    if (type == QLatin1String("getFriends"))
        return StandinReply::json(friendsAnswer(username));
    if (type == QLatin1String("getUserFromWeb"))
        return StandinReply::json(memberAnswer(username));
    // An unknown type fails only here, after the hook has run for it.
    return StandinReply::withStatus(404);
}

StandinReply StandinCommunity::chatServlet(const StandinRequest& request)
{
    if (whileAnswering)
        whileAnswering(request);
    if (request.queryValue(QStringLiteral("type")) == QLatin1String("getRoomsFromWeb"))
        return StandinReply::json(roomsAnswer(request.queryValue(QStringLiteral("username"))));
    return StandinReply::withStatus(404);
}

QByteArray StandinCommunity::friendsAnswer(const QString& owner) const
{
    QStringList ids, owners, friends, names, hidden, flags, times;
    // One matching link without an id turns this false for the whole answer. Leaving out just that
    // id would shift the ids after it onto the wrong friends.
    bool allIds = true;
    for (const FriendLink& link : friendLinks) {
        if (link.owner != owner)
            continue;
        allIds = allIds && !link.friendId.isEmpty();
        ids << link.friendId;
        owners << link.owner;
        friends << link.friendUser;
        names << link.friendName;
        hidden << QString::number(link.hidden);
        flags << QStringLiteral("1");
        times << QStringLiteral("2026-01-01 00:00:00");
    }
    // Each matching link appends to every column, even when its name is empty, so an empty column
    // here means that no link matched.
    if (friends.isEmpty())
        return noRecords();
    // The ordered type writes the fields in the order given here, and the result is the string
    // "true", not a JSON boolean.
    nlohmann::ordered_json answer = {{"result", "true"},
                                     {"usernames", joined(owners)},
                                     {"friends", joined(friends)},
                                     {"friend_names", joined(names)},
                                     {"hide_friends", joined(hidden)}};
    // Links without ids: the server leaves the whole list out.
    if (allIds)
        answer["friend_ids"] = joined(ids);
    // These columns share one list of "1" per link, so two friends give "1§1" in each. A link has
    // no setting of its own for them.
    for (const char* key : {"can_chats", "send_videos", "see_hims", "see_goals", "see_happys", "see_plans", "see_abos",
                            "see_results", "see_wisdoms", "ic_notes", "inside_notes", "close_mes"})
        answer[key] = joined(flags);
    answer["create_times"] = joined(times);
    return QByteArray::fromStdString(answer.dump());
}

QByteArray StandinCommunity::roomsAnswer(const QString& owner) const
{
    QStringList names, nicknames, ids, jids, memberLists, zeros, avatars, managers;
    for (const Room& room : rooms) {
        // Rooms are found by membership, so one room shows up in the answer of each of its
        // members.
        if (!room.members.contains(owner))
            continue;
        names << room.name;
        nicknames << room.nickname;
        ids << QStringLiteral("id-") + room.name;
        jids << room.jid;
        // A list within a list: commas part the members of a room and the separator parts the
        // rooms, as in "ann,bob§bob,cy".
        memberLists << room.members.join(QLatin1Char(','));
        zeros << QStringLiteral("0");
        avatars << room.avatar;
        // The first member counts as the room's manager. There is one, since a room without
        // members was skipped by the check above.
        managers << room.members.value(0);
    }
    if (names.isEmpty())
        return noRecords();
    const nlohmann::ordered_json answer = {{"result", "true"},
                                           {"roomNames", joined(names)},
                                           {"naturalNames", joined(nicknames)},
                                           {"roomIDs", joined(ids)},
                                           {"roomJids", joined(jids)},
                                           {"members", joined(memberLists)},
                                           {"hideMembers", joined(zeros)},
                                           {"closeChats", joined(zeros)},
                                           {"canChats", ""},
                                           {"managers", joined(managers)},
                                           {"roomAvatars", joined(avatars)}};
    return QByteArray::fromStdString(answer.dump());
}

QByteArray StandinCommunity::memberAnswer(const QString& username) const
{
    // The first match wins. addMember does not look for duplicates, so a second entry with the
    // same username is never reached.
    for (const Member& member : members) {
        if (member.username == username) {
            const nlohmann::ordered_json answer = {{"username", member.username.toStdString()},
                                                   {"nickname", member.nickname.toStdString()},
                                                   {"avatar", member.avatar.toStdString()}};
            return QByteArray::fromStdString(answer.dump());
        }
    }
    // An unknown member gets an empty object, not an error status and not the failed result used
    // for friends and rooms.
    return "{}";
}
