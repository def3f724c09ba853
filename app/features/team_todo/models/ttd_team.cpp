/*
 * Maps a team record to JSON and back through one key table: fromJson and toJson both walk
 * kFields, so a key added there is read and written alike. copyWith and the sharing tests work on
 * the plain fields.
 */
#include "features/team_todo/models/ttd_team.h"

#include "features/team_todo/models/ttd_fields.h"

using json = nlohmann::ordered_json;

namespace {

using ttd_fields::integer;
using ttd_fields::text;

// ordered_json keeps insertion order, so the order here is the key order toJson puts out.
const std::initializer_list<ttd_fields::Field<TTDTeam>> kFields{
    integer("id", &TTDTeam::id),
    integer("team_id", &TTDTeam::teamId),
    text("team_name", &TTDTeam::teamName),
    text("username", &TTDTeam::username),
    text("create_user", &TTDTeam::createUser),
    text("share_user", &TTDTeam::shareUser),
    text("share_group", &TTDTeam::shareGroup),
    text("edit_user", &TTDTeam::editUser),
    integer("flag", &TTDTeam::flag),
    integer("read", &TTDTeam::read, -1),
    integer("state", &TTDTeam::state, -1),
    integer("token", &TTDTeam::token),
    integer("create_time", &TTDTeam::createTime),
    integer("edit_time", &TTDTeam::editTime),
    integer("refresh_time", &TTDTeam::refreshTime),
};

} // namespace

TTDTeam TTDTeam::fromJson(const json& value) { return ttd_fields::read(value, kFields); }

json TTDTeam::toJson() const { return ttd_fields::write(*this, kFields); }

TTDTeam TTDTeam::copyWith(const Changes& changes) const
{
    TTDTeam copy = *this;
    if (changes.state)
        copy.state = *changes.state;
    if (changes.username)
        copy.username = *changes.username;
    return copy;
}

// Splitting an empty text still gives one piece, so "" counts 1 and is not shared, while "ann,bob"
// counts 2 and is.
bool TTDTeam::isShared() const { return !shareGroup.isEmpty() || shareUser.split(u',').size() > 1; }

bool TTDTeam::sharesWithUser(const QString& name) const { return shareUser.split(u',').contains(name); }
