/*
 * Converts a friend link to and from a database row and makes renamed copies. toDb and fromDb
 * spell the same eighteen column names by hand, so a new column must go into both, or its value is
 * lost on the way through the database.
 */
#include "features/contacts/models/friend.h"

#include "core/utils/row_values.h"

QVariantMap Friend::toDb() const
{
    // The map sorts by key, so its readers must go by column name and not by the order written
    // here.
    return {
        {"friend_id", friendId},     {"username", username},      {"friend", friendUser},
        {"friend_name", friendName}, {"hide_friend", hideFriend}, {"can_chat", canChat},
        {"send_video", sendVideo},   {"see_him", seeHim},         {"see_goal", seeGoal},
        {"see_happy", seeHappy},     {"see_plan", seePlan},       {"see_abo", seeAbo},
        {"see_result", seeResult},   {"see_wisdom", seeWisdom},   {"ic_note", icNote},
        {"inside_note", insideNote}, {"close_me", closeMe},       {"create_time", createTime},
    };
}

Friend Friend::fromDb(const QVariantMap& row)
{
    Friend f;
    f.friendId = RowValues::text(row, "friend_id");
    f.username = RowValues::text(row, "username");
    // "friend" is a C++ keyword, so the field cannot carry the column's name.
    f.friendUser = RowValues::text(row, "friend");
    f.friendName = RowValues::text(row, "friend_name");
    f.hideFriend = RowValues::number(row, "hide_friend");
    f.canChat = RowValues::number(row, "can_chat");
    f.sendVideo = RowValues::number(row, "send_video");
    f.seeHim = RowValues::number(row, "see_him");
    f.seeGoal = RowValues::number(row, "see_goal");
    f.seeHappy = RowValues::number(row, "see_happy");
    f.seePlan = RowValues::number(row, "see_plan");
    f.seeAbo = RowValues::number(row, "see_abo");
    f.seeResult = RowValues::number(row, "see_result");
    f.seeWisdom = RowValues::number(row, "see_wisdom");
    f.icNote = RowValues::number(row, "ic_note");
    f.insideNote = RowValues::number(row, "inside_note");
    f.closeMe = RowValues::number(row, "close_me");
    f.createTime = RowValues::text(row, "create_time");
    return f;
}

// Replaces only the friend's name; the flags and the time carry over unchanged.
Friend Friend::copyWith(const QString& newFriendName) const
{
    Friend copy = *this;
    copy.friendName = newFriendName;
    return copy;
}
