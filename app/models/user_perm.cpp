/*
 * Converts a permission record to and from a database row and a JSON object. Two tables pair each
 * key with a pointer to the member it fills, and the converters loop over them, so reading and
 * writing share one list of keys. JSON input is first flattened by User::mapOf and then takes the
 * same path as a row. The username is in neither table, so fromDb, toDb and toJson each handle it
 * on their own.
 */
#include "models/user_perm.h"

#include "models/user.h"

const std::array<UserPerm::Switch, UserPerm::kSwitchCount>& UserPerm::switches()
{
    // A new switch needs its field, a row here and a higher kSwitchCount together. Too many rows
    // do not compile, but too few do: the rest are filled with null keys and null member pointers,
    // which the loops would then use.
    static const std::array<Switch, kSwitchCount> table{{
        {"close_all", &UserPerm::closeAll},
        {"close_info", &UserPerm::closeInfo},
        {"close_happy", &UserPerm::closeHappy},
        {"close_all_abo", &UserPerm::closeAllAbo},
        {"close_goal", &UserPerm::closeGoal},
        {"close_story_note", &UserPerm::closeStoryNote},
        {"close_strategy", &UserPerm::closeStrategy},
        {"close_abo12", &UserPerm::closeAbo12},
        {"close_result", &UserPerm::closeResult},
        {"close_todo", &UserPerm::closeTodo},
        {"close_wisdom", &UserPerm::closeWisdom},
        {"can_change_other_abo", &UserPerm::canChangeOtherAbo},
        {"close_story", &UserPerm::closeStory},
        {"single_chat", &UserPerm::singleChat},
        {"send_video", &UserPerm::sendVideo},
        {"send_lecture", &UserPerm::sendLecture},
        {"can_save", &UserPerm::canSave},
        {"can_del", &UserPerm::canDel},
        {"can_add_ttd", &UserPerm::canAddTtd},
        {"can_rename_ttd", &UserPerm::canRenameTtd},
        {"can_del_ttd", &UserPerm::canDelTtd},
        {"can_share_user_ttd", &UserPerm::canShareUserTtd},
        {"can_share_group_ttd", &UserPerm::canShareGroupTtd},
        {"can_see_all_location", &UserPerm::canSeeAllLocation},
        {"can_change_server", &UserPerm::canChangeServer},
        {"can_read_book", &UserPerm::canReadBook},
    }};
    return table;
}

const std::array<UserPerm::Text, 3>& UserPerm::texts()
{
    static const std::array<Text, 3> table{{
        {"can_see_user_location", &UserPerm::canSeeUserLocation},
        {"see_user", &UserPerm::seeUser},
        {"see_room", &UserPerm::seeRoom},
    }};
    return table;
}

UserPerm UserPerm::fromDb(const QVariantMap& row)
{
    UserPerm perm;
    perm.username = User::toText(row.value(QStringLiteral("username")));
    // A key absent from the row yields an invalid QVariant, which toInt reads as 0, so the switch
    // stays off. Other numbers are kept as they come: 2 is stored as 2, not turned into 1.
    for (const Switch& s : switches())
        perm.*s.field = User::toInt(row.value(QLatin1String(s.key)));
    for (const Text& t : texts())
        perm.*t.field = User::toText(row.value(QLatin1String(t.key)));
    return perm;
}

UserPerm UserPerm::fromJson(const nlohmann::ordered_json& map) { return fromDb(User::mapOf(map)); }

QVariantMap UserPerm::toDb() const
{
    QVariantMap row{{QStringLiteral("username"), username}};
    for (const Switch& s : switches())
        row.insert(QLatin1String(s.key), this->*s.field);
    for (const Text& t : texts())
        row.insert(QLatin1String(t.key), this->*t.field);
    return row;
}

nlohmann::ordered_json UserPerm::toJson() const
{
    // ordered_json keeps insertion order, so the username, the switches and the texts come out in
    // table order; the QVariantMap of toDb sorts by key instead.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["username"] = username.toStdString();
    for (const Switch& s : switches())
        j[s.key] = this->*s.field;
    for (const Text& t : texts())
        j[t.key] = (this->*t.field).toStdString();
    return j;
}
