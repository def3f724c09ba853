#include "features/team_todo/models/ttd_team.h"

#include "features/abo/models/record_fields.h"

using json = nlohmann::ordered_json;

TTDTeam TTDTeam::fromJson(const json& value)
{
    const json& map = mapFrom(value);
    TTDTeam team;
    team.id = abo_fields::integer(map, "id");
    team.teamId = abo_fields::integer(map, "team_id");
    team.teamName = abo_fields::text(map, "team_name");
    team.username = abo_fields::text(map, "username");
    team.createUser = abo_fields::text(map, "create_user");
    team.shareUser = abo_fields::text(map, "share_user");
    team.shareGroup = abo_fields::text(map, "share_group");
    team.editUser = abo_fields::text(map, "edit_user");
    team.flag = abo_fields::integer(map, "flag");
    team.read = abo_fields::integer(map, "read", -1);
    team.state = abo_fields::integer(map, "state", -1);
    team.token = abo_fields::integer(map, "token");
    team.createTime = abo_fields::integer(map, "create_time");
    team.editTime = abo_fields::integer(map, "edit_time");
    team.refreshTime = abo_fields::integer(map, "refresh_time");
    return team;
}

json TTDTeam::toJson() const
{
    json j = json::object();
    j["id"] = id;
    j["team_id"] = teamId;
    j["team_name"] = teamName;
    j["username"] = username;
    j["create_user"] = createUser;
    j["share_user"] = shareUser;
    j["share_group"] = shareGroup;
    j["edit_user"] = editUser;
    j["flag"] = flag;
    j["read"] = read;
    j["state"] = state;
    j["token"] = token;
    j["create_time"] = createTime;
    j["edit_time"] = editTime;
    j["refresh_time"] = refreshTime;
    return j;
}

TTDTeam TTDTeam::copyWith(const Changes& changes) const
{
    TTDTeam copy = *this;
    if (changes.state)
        copy.state = *changes.state;
    if (changes.username)
        copy.username = *changes.username;
    return copy;
}

bool TTDTeam::isShared() const { return !shareGroup.isEmpty() || shareUser.split(u',').size() > 1; }

bool TTDTeam::sharesWithUser(const QString& name) const { return shareUser.split(u',').contains(name); }
