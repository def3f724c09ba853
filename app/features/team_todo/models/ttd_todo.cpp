#include "features/team_todo/models/ttd_todo.h"

#include "features/abo/models/record_fields.h"

using json = nlohmann::ordered_json;

TTDTodo TTDTodo::fromJson(const json& value)
{
    const json& map = mapFrom(value);
    TTDTodo todo;
    todo.id = abo_fields::integer(map, "id");
    todo.todoId = abo_fields::integer(map, "todo_id");
    todo.teamId = abo_fields::integer(map, "team_id");
    todo.username = abo_fields::text(map, "username");
    todo.createUser = abo_fields::text(map, "create_user");
    todo.content = abo_fields::text(map, "content");
    todo.contentBack = abo_fields::text(map, "content_back");
    todo.openUser = abo_fields::text(map, "open_user");
    todo.editUser = abo_fields::text(map, "edit_user");
    todo.flag = abo_fields::integer(map, "flag");
    todo.read = abo_fields::integer(map, "read", -1);
    const auto checked = map.find("checked");
    todo.checked = checked != map.end() && checked->is_boolean() && checked->get<bool>();
    todo.state = abo_fields::integer(map, "state", -1);
    todo.token = abo_fields::integer(map, "token");
    todo.createTime = abo_fields::integer(map, "create_time");
    todo.editTime = abo_fields::integer(map, "edit_time");
    todo.refreshTime = abo_fields::integer(map, "refresh_time");
    return todo;
}

json TTDTodo::toJson() const
{
    json j = json::object();
    j["id"] = id;
    j["todo_id"] = todoId;
    j["team_id"] = teamId;
    j["username"] = username;
    j["create_user"] = createUser;
    j["content"] = content;
    j["content_back"] = contentBack;
    j["open_user"] = openUser;
    j["edit_user"] = editUser;
    j["flag"] = flag;
    j["read"] = read;
    j["checked"] = checked;
    j["state"] = state;
    j["token"] = token;
    j["create_time"] = createTime;
    j["edit_time"] = editTime;
    j["refresh_time"] = refreshTime;
    return j;
}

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
    QString line = content;
    line.remove(u'\t').remove(u'\r');
    const qsizetype feed = line.indexOf(u'\n');
    return feed < 0 ? line : line.left(feed);
}
