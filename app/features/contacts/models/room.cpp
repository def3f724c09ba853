/*
 * Converts a chat room to and from a database row, takes its member text apart and makes changed
 * copies. toDb and fromDb must keep the same column names, some in camel case and some with
 * underscores.
 */
#include "features/contacts/models/room.h"

#include "core/utils/row_values.h"

QStringList Room::memberNames() const
{
    QStringList names;
    // "anna, ben,,carl" gives anna, ben and carl. An empty text splits into one empty piece, which
    // is dropped, so the list is then empty.
    for (const QString& piece : members.split(QLatin1Char(','))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

Room Room::copyWith(const Changes& changes) const
{
    Room copy = *this;
    // An unset field keeps the old value, while a set but empty text overwrites it. A caller can
    // thus clear the nickname or the avatar.
    if (changes.nickname)
        copy.nickname = *changes.nickname;
    if (changes.avatar)
        copy.avatar = *changes.avatar;
    if (changes.hideMember)
        copy.hideMember = *changes.hideMember;
    if (changes.closeChat)
        copy.closeChat = *changes.closeChat;
    return copy;
}

QVariantMap Room::toDb() const
{
    return {
        {"roomName", roomName},      {"chatType", chatType},    {"roomId", roomId},    {"roomJid", roomJid},
        {"nickname", nickname},      {"avatar", avatar},        {"members", members},  {"manager", manager},
        {"hide_member", hideMember}, {"close_chat", closeChat}, {"can_chat", canChat}, {"whos", whos},
        {"create_time", createTime}, {"edit_time", editTime},
    };
}

Room Room::fromDb(const QVariantMap& row)
{
    Room r;
    r.roomName = RowValues::text(row, "roomName");
    r.chatType = RowValues::number(row, "chatType");
    r.roomId = RowValues::text(row, "roomId");
    r.roomJid = RowValues::text(row, "roomJid");
    r.nickname = RowValues::text(row, "nickname");
    r.avatar = RowValues::text(row, "avatar");
    r.members = RowValues::text(row, "members");
    r.manager = RowValues::text(row, "manager");
    r.hideMember = RowValues::number(row, "hide_member");
    r.closeChat = RowValues::number(row, "close_chat");
    // Text here, a list of user names, although the friend record keeps a number under the same
    // column name.
    r.canChat = RowValues::text(row, "can_chat");
    r.whos = RowValues::text(row, "whos");
    r.createTime = RowValues::text(row, "create_time");
    r.editTime = RowValues::text(row, "edit_time");
    return r;
}
