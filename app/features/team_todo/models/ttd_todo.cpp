#include "features/team_todo/models/ttd_todo.h"

#include "features/team_todo/models/ttd_fields.h"

using json = nlohmann::ordered_json;

namespace {

using ttd_fields::integer;
using ttd_fields::text;

// A new key needs its entry here to be both read and written; its place sets its place in the
// output.
const std::initializer_list<ttd_fields::Field<TTDTodo>> kFields{
    integer("id", &TTDTodo::id),
    integer("todo_id", &TTDTodo::todoId),
    integer("team_id", &TTDTodo::teamId),
    text("username", &TTDTodo::username),
    text("create_user", &TTDTodo::createUser),
    text("content", &TTDTodo::content),
    text("content_back", &TTDTodo::contentBack),
    text("open_user", &TTDTodo::openUser),
    text("edit_user", &TTDTodo::editUser),
    integer("flag", &TTDTodo::flag),
    integer("read", &TTDTodo::read, -1),
    ttd_fields::flag("checked", &TTDTodo::checked),
    integer("state", &TTDTodo::state, -1),
    integer("token", &TTDTodo::token),
    integer("create_time", &TTDTodo::createTime),
    integer("edit_time", &TTDTodo::editTime),
    integer("refresh_time", &TTDTodo::refreshTime),
};

} // namespace

TTDTodo TTDTodo::fromJson(const json& value) { return ttd_fields::read(value, kFields); }

json TTDTodo::toJson() const { return ttd_fields::write(*this, kFields); }

TTDTodo TTDTodo::copyWith(const Changes& changes) const
{
    TTDTodo copy = *this;
    if (changes.read)
        copy.read = *changes.read;
    if (changes.state)
        copy.state = *changes.state;
    if (changes.username)
        copy.username = *changes.username;
    return copy;
}

QString TTDTodo::firstLine() const
{
    // Works on a copy, so content keeps its tabs and carriage returns. "a\tb\r\nc" becomes
    // "ab\nc", the feed stands at 2 and "ab" is returned; a content that starts with a feed gives
    // "".
    QString line = content;
    line.remove(u'\t').remove(u'\r');
    const qsizetype feed = line.indexOf(u'\n');
    return feed < 0 ? line : line.left(feed);
}
