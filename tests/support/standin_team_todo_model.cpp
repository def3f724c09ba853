#include "support/standin_team_todo_model.h"

#include "core/utils/tv_json.h"

#include "support/standin_server.h"

namespace {

using json = nlohmann::ordered_json;

QString field(const json& map, const char* key)
{
    // A value that isn't a JSON string counts as missing, so ids and flags must arrive quoted: "5"
    // is read, a bare 5 gives an empty string.
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Gives 0 when the key is missing or its text is no number.
qint64 number(const json& map, const char* key) { return field(map, key).toLongLong(); }

StandinReply answer(const json& map) { return StandinReply::json(QByteArray::fromStdString(map.dump())); }

// Splitting an empty string would give one empty piece instead of none.
QStringList pieces(const QString& list) { return list.isEmpty() ? QStringList() : list.split(u','); }

} // namespace

StandinTeamTodoModel::StandinTeamTodoModel(StandinServer& server)
{
    server.onServlet(QStringLiteral("teamtodo"), [this](const StandinRequest& r) { return serve(r); });
}

qint64 StandinTeamTodoModel::addTeam(const QString& name, const QString& creator, const QString& shareUser,
                                     const QString& shareGroup)
{
    // Without share users the creator stands in as the one sharer. The team is stored directly: no
    // push goes out, unlike an AddTeam post.
    Team team{m_nextId++, name,    creator, shareUser.isEmpty() ? creator : shareUser, shareGroup, creator,
              0,          m_nowMs, m_nowMs};
    m_teams.insert(team.teamId, team);
    return team.teamId;
}

qint64 StandinTeamTodoModel::addTodo(qint64 teamId, const QString& content, const QString& creator)
{
    Todo todo{m_nextId++, teamId, creator, content, creator, 0, m_nowMs, m_nowMs, {}};
    m_todos.insert(todo.todoId, todo);
    m_readTodos.insert({creator, todo.todoId});
    return todo.todoId;
}

QList<StandinTeamTodoModel::Todo> StandinTeamTodoModel::todosOf(qint64 teamId) const
{
    QList<Todo> out;
    for (const Todo& todo : m_todos) {
        if (todo.teamId == teamId)
            out << todo;
    }
    return out;
}

QStringList StandinTeamTodoModel::membersOf(const Team& team) const
{
    // The creator belongs to the team even when the share list leaves them out, and a room m_rooms
    // doesn't know adds nobody. Blanks and repeats go at the end: creator "ann" with share users
    // "ann,,bob" gives ann, bob.
    QStringList members{team.createUser};
    members += pieces(team.shareUser);
    for (const QString& room : pieces(team.shareGroup))
        members += m_rooms.value(room);
    members.removeAll(QString());
    members.removeDuplicates();
    return members;
}

json StandinTeamTodoModel::teamRecord(const Team& team, const QString& username) const
{
    // The id goes out under two keys, and token repeats the creation time. username is the member
    // the record is made for; pushes, which go to several members, erase it.
    return json{{"id", team.teamId},
                {"team_id", team.teamId},
                {"team_name", team.name.toStdString()},
                {"username", username.toStdString()},
                {"create_user", team.createUser.toStdString()},
                {"share_user", team.shareUser.toStdString()},
                {"share_group", team.shareGroup.toStdString()},
                {"edit_user", team.editUser.toStdString()},
                {"flag", 0},
                {"read", 0},
                {"state", team.state},
                {"token", team.createTime},
                {"create_time", team.createTime},
                {"edit_time", team.editTime},
                {"refresh_time", 0}};
}

json StandinTeamTodoModel::todoRecord(const Todo& todo, const QString& username) const
{
    return json{{"id", todo.todoId},
                {"todo_id", todo.todoId},
                {"team_id", todo.teamId},
                {"username", username.toStdString()},
                {"create_user", todo.createUser.toStdString()},
                {"content", todo.content.toStdString()},
                {"content_back", ""},
                {"open_user", todo.openUser.toStdString()},
                {"edit_user", todo.editUser.toStdString()},
                {"flag", 0},
                {"read", m_readTodos.count({username, todo.todoId}) ? 1 : 0},
                {"checked", false},
                {"state", todo.state},
                {"token", todo.createTime},
                {"create_time", todo.createTime},
                {"edit_time", todo.editTime},
                {"refresh_time", 0}};
}

StandinReply StandinTeamTodoModel::serve(const StandinRequest& r)
{
    // Runs before any state is read, so what the hook changes in the model already shows in this
    // answer. It also runs while the server plays unavailable.
    if (whileAnswering)
        whileAnswering(r);
    if (m_unavailable)
        return StandinReply::withStatus(503);
    const QString query = r.queryValue(QStringLiteral("type"));
    if (query == u"getAllTeams")
        return teamsAnswer(r.queryValue(QStringLiteral("username")));
    if (query == u"getTodosForTeamId")
        return todosAnswer(r.queryValue(QStringLiteral("username")),
                           r.queryValue(QStringLiteral("team_id")).toLongLong());
    // Checked after the two list requests, so lists still work while posts are refused. A refused
    // post changes nothing and pushes nothing. The two settings differ in the JSON type of the
    // refusal: the boolean false or the string "false".
    if (m_refuse == Refuse::Flag)
        return answer(json{{"result", false}});
    if (m_refuse == Refuse::Text)
        return answer(json{{"result", "false"}});
    return post(r.formValue(QStringLiteral("type")), TvJson::decode(r.formValue(QStringLiteral("jsonStr"))));
}

StandinReply StandinTeamTodoModel::teamsAnswer(const QString& username) const
{
    QStringList ids, names, creators, shareUsers, shareGroups, states, editors, createTimes, editTimes, refreshTimes;
    for (const Team& team : m_teams) {
        // Deleted teams stay in the list, with 3 in states, until the member clears them with
        // SetTeamReaded.
        if (!membersOf(team).contains(username) || m_clearedTeams.count({username, team.teamId}))
            continue;
        ids << QString::number(team.teamId);
        names << team.name;
        creators << team.createUser;
        shareUsers << team.shareUser;
        shareGroups << team.shareGroup;
        states << QString::number(team.state);
        editors << team.editUser;
        createTimes << QString::number(team.createTime);
        editTimes << QString::number(team.editTime);
        refreshTimes << QStringLiteral("0");
    }
    const auto joined = [](const QStringList& list) { return list.join(QStringLiteral("§")).toStdString(); };
    // A member without teams still gets result "true", with empty strings for the lists.
    const json out{{"result", "true"},
                   {"team_ids", joined(ids)},
                   {"team_names", joined(names)},
                   {"create_users", joined(creators)},
                   {"share_users", joined(shareUsers)},
                   {"share_groups", joined(shareGroups)},
                   {"states", joined(states)},
                   {"edit_users", joined(editors)},
                   {"create_times", joined(createTimes)},
                   {"edit_times", joined(editTimes)},
                   {"refresh_times", joined(refreshTimes)}};
    if (m_teamsAsTvJson)
        return StandinReply::text(TvJson::encode(out).toUtf8());
    return answer(out);
}

StandinReply StandinTeamTodoModel::todosAnswer(const QString& username, qint64 teamId) const
{
    json out = json::array();
    for (const Todo& todo : m_todos) {
        if (todo.teamId == teamId && !m_clearedTodos.count({username, todo.todoId}))
            out.push_back(todoRecord(todo, username));
    }
    return answer(out);
}

void StandinTeamTodoModel::send(const QStringList& members, const QString& type, json map)
{
    Push p{members, type, TvJson::encode(map).replace(QStringLiteral("\n"), QStringLiteral("/#*/"))};
    // Logged even when no push callback is set. The callback runs right here, before post returns,
    // so members can hear of a change before its sender gets the answer.
    pushes << p;
    if (push)
        push(p);
}

StandinReply StandinTeamTodoModel::post(const QString& type, const json& p)
{
    // The sender is the edit_user, or the username when that is missing or empty.
    const QString sender = field(p, "edit_user").isEmpty() ? field(p, "username") : field(p, "edit_user");
    const qint64 teamId = number(p, "team_id");
    if (type == u"OpenTeam" || type == u"SetTeamReaded" || type == u"OpenTodo" || type == u"SetTodoReaded" ||
        type == u"CloseTodo") {
        const qint64 id = type.contains(u"Team") ? teamId : number(p, "todo_id");
        actions << type + u':' + QString::number(id);
        if (type == u"SetTeamReaded")
            m_clearedTeams.insert({field(p, "username"), id});
        if (type == u"SetTodoReaded")
            m_clearedTodos.insert({field(p, "username"), id});
        if ((type == u"OpenTodo" || type == u"CloseTodo") && m_todos.contains(id)) {
            // Openers in order: the first holds the todo; a close lets the next one hold it.
            QStringList openers = pieces(m_todos[id].openUser);
            // The member is removed before being added again, so nobody is listed twice and
            // reopening means going to the back. With "ann,bob", ann closing leaves "bob", and ann
            // opening again gives "bob,ann".
            openers.removeAll(field(p, "username"));
            if (type == u"OpenTodo")
                openers << field(p, "username");
            m_todos[id].openUser = openers.join(u',');
        }
        if (type == u"OpenTodo")
            m_readTodos.insert({field(p, "username"), id});
        // Who holds a todo open travels to the sharing members as a todo push of its own.
        if ((type == u"OpenTodo" || type == u"CloseTodo") && m_todos.contains(id) &&
            m_teams.contains(m_todos[id].teamId)) {
            json map = todoRecord(m_todos[id], {});
            map.erase("username");
            map["ActionType"] = type.toStdString();
            map["Sender"] = field(p, "username").toStdString();
            send(membersOf(m_teams.value(m_todos[id].teamId)), QStringLiteral("TTD_Todo"), map);
        }
        if (type == u"OpenTeam") {
            for (const Todo& todo : m_todos) {
                if (todo.teamId == id)
                    m_readTodos.insert({field(p, "username"), todo.todoId});
            }
        }
        return answer(json{{"result", "true"}});
    }
    if (type == u"AddTeam" || type == u"EditTeam" || type == u"DelTeam") {
        Team team;
        QStringList reached;
        QString action = type;
        if (type == u"AddTeam") {
            team.teamId = m_nextId++;
            team.createUser = field(p, "create_user");
            team.createTime = m_nowMs;
        } else {
            // An unknown team is refused before anything changes.
            if (!m_teams.contains(teamId))
                return answer(json{{"result", false}});
            team = m_teams.value(teamId);
            reached = membersOf(team); // a member a share change drops hears of it too
        }
        // Taken whole from the payload, for DelTeam as well: a field left out becomes empty, so an
        // edit has to send all three.
        team.name = field(p, "team_name");
        team.shareUser = field(p, "share_user");
        team.shareGroup = field(p, "share_group");
        team.editUser = sender;
        team.editTime = m_nowMs;
        // A deleted team keeps its record, so its new state can reach the members through the push
        // and the list.
        if (type == u"DelTeam")
            team.state = 3;
        const qint64 flag = number(p, "flag");
        // The flag changes just the action name in the push; the team is stored the same way with
        // or without it.
        if (type == u"EditTeam" && flag == 21)
            action = QStringLiteral("EditShareUser");
        else if (type == u"EditTeam" && flag == 22)
            action = QStringLiteral("EditShareGroup");
        m_teams.insert(team.teamId, team);
        // Joins the members from before and after the change: when ann's team goes from sharing
        // with bob to sharing with cy, the push reaches ann, bob and cy. For a new team the first
        // part is empty.
        reached += membersOf(team);
        reached.removeDuplicates();
        json map = teamRecord(team, {});
        map.erase("username");
        map["ActionType"] = action.toStdString();
        map["Sender"] = sender.toStdString();
        send(reached, QStringLiteral("TTD_Team"), map);
        return answer(json{{"result", "true"},
                           {"team_id", team.teamId},
                           {"team_name", team.name.toStdString()},
                           {"create_time", team.createTime},
                           {"edit_time", team.editTime}});
    }
    if (type == u"AddTodo" || type == u"EditTodo" || type == u"DelTodo" || type == u"FinishTodo") {
        if (!m_teams.contains(teamId))
            return answer(json{{"result", false}});
        Todo todo;
        if (type == u"AddTodo") {
            todo.todoId = m_nextId++;
            todo.teamId = teamId;
            todo.createUser = field(p, "create_user");
            todo.createTime = m_nowMs;
        } else {
            const qint64 todoId = number(p, "todo_id");
            if (!m_todos.contains(todoId))
                return answer(json{{"result", false}});
            todo = m_todos.value(todoId);
        }
        todo.content = field(p, "content");
        todo.editUser = sender;
        todo.editTime = m_nowMs;
        todo.state = type == u"DelTodo" ? 3 : type == u"FinishTodo" ? 1 : todo.state;
        m_todos.insert(todo.todoId, todo);
        std::erase_if(m_readTodos, [&](const auto& read) { return read.second == todo.todoId; });
        m_readTodos.insert({sender, todo.todoId});
        json map = todoRecord(todo, {});
        map.erase("username");
        map["ActionType"] = type.toStdString();
        map["Sender"] = sender.toStdString();
        send(membersOf(m_teams.value(teamId)), QStringLiteral("TTD_Todo"), map);
        return answer(json{{"result", "true"},
                           {"todo_id", todo.todoId},
                           {"create_time", todo.createTime},
                           {"edit_time", todo.editTime}});
    }
    // A list request with an unknown type in its query ends here too, unless the form names a
    // known one.
    return StandinReply::withStatus(400, "unknown type");
}
