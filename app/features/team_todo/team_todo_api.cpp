#include "features/team_todo/team_todo_api.h"

#include "core/network/api_client.h"
#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "core/utils/tv_json.h"
#include "features/abo/abo_api.h"

#include <stdexcept>

namespace {

using json = nlohmann::ordered_json;

QString servletUrl() { return ApiClient::instance().baseUrl() + QStringLiteral("teamtodo"); }

// One of the parallel lists of the teams answer: a JSON list's elements in their text form, else the "§" list.
QStringList listAt(const json& answer, const char* key)
{
    const auto it = answer.find(key);
    if (it == answer.end())
        return {};
    if (!it->is_array())
        return serverListFrom(*it);
    QStringList out;
    for (const json& element : *it)
        out << textFrom(element);
    return out;
}

// The parallel lists may differ in length, so an index past the end gives an empty text instead of
// reading out of range.
QString textAtIndex(const QStringList& list, qsizetype i) { return i < list.size() ? list[i] : QString(); }

// An entry that is missing or not a decimal number counts as 0: "12" gives 12, "" and "x" give 0.
qint64 intAtIndex(const QStringList& list, qsizetype i)
{
    bool ok = false;
    const qint64 n = textAtIndex(list, i).toLongLong(&ok, 10);
    return ok ? n : 0;
}

// Accepts the JSON true and the text "true"; a number 1 or a missing key does not count.
bool resultIsTrue(const json& answer)
{
    const auto it = answer.find("result");
    return it != answer.end() && ((it->is_boolean() && it->get<bool>()) || (it->is_string() && *it == "true"));
}

// A missing key gives nullopt, so callers can keep the value they sent by means of value_or.
std::optional<qint64> answerInt(const json& answer, const char* key)
{
    const auto it = answer.find(key);
    return it == answer.end() ? std::nullopt : AboApi::toInt(*it);
}

// The payload travels as encoded text inside the form field jsonStr, with the call name beside it.
// A refused answer throws in ensureAccepted, so what follows a post in the callers runs only for
// accepted changes.
QCoro::Task<json> post(QString type, json payload)
{
    json form = json::object();
    form["type"] = type;
    form["jsonStr"] = TvJson::encode(payload);
    json answer = co_await ApiClient::instance().postForm(QStringLiteral("teamtodo"), std::move(form));
    AboApi::ensureAccepted(answer);
    co_return answer;
}

QCoro::Task<json> postRecord(json record)
{
    // Worked out in a statement of its own, because the record is moved away in the next one and
    // argument order would not be guaranteed within a single call.
    const QString type = TeamTodoApi::typeFor(record);
    co_return co_await post(type, std::move(record));
}

// idKey is kept as a bare pointer in the coroutine, so it must outlive the request; the callers
// pass string literals.
QCoro::Task<> postAction(QString type, const char* idKey, qint64 id)
{
    json payload = json::object();
    payload["username"] = AppPrefs::username();
    payload[idKey] = id;
    co_await post(std::move(type), std::move(payload));
}

qint64 now() { return Clock::instance().nowMs(); }

} // namespace

TeamTodoApi& TeamTodoApi::instance()
{
    static TeamTodoApi api;
    return api;
}

QCoro::Task<QList<TTDTeam>> TeamTodoApi::getAllTeams(QString username)
{
    // The name is percent-encoded because it may hold characters that would otherwise split the
    // query.
    const QString url = servletUrl() + QStringLiteral("?type=getAllTeams&username=") +
                        ApiClient::encodeQueryComponent(username) + QStringLiteral("&team_ids=&last_times=");
    const QString text = co_await ApiClient::instance().getText(url);
    const json answer = mapFrom(ApiClient::decodeResponse(text));
    QList<TTDTeam> teams;
    if (!resultIsTrue(answer))
        co_return teams;
    const QStringList ids = listAt(answer, "team_ids");
    const QStringList names = listAt(answer, "team_names");
    const QStringList creators = listAt(answer, "create_users");
    const QStringList shareUsers = listAt(answer, "share_users");
    const QStringList shareGroups = listAt(answer, "share_groups");
    const QStringList states = listAt(answer, "states");
    const QStringList editors = listAt(answer, "edit_users");
    const QStringList createTimes = listAt(answer, "create_times");
    const QStringList editTimes = listAt(answer, "edit_times");
    const QStringList refreshTimes = listAt(answer, "refresh_times");
    teams.reserve(ids.size());
    // The id list decides how many teams there are. With ids "7","9" and the single name "A", team
    // 9 gets an empty name, and extra names without an id are ignored.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        TTDTeam team;
        team.teamId = intAtIndex(ids, i);
        team.teamName = textAtIndex(names, i);
        team.username = username;
        team.createUser = textAtIndex(creators, i);
        team.shareUser = textAtIndex(shareUsers, i);
        team.shareGroup = textAtIndex(shareGroups, i);
        team.editUser = textAtIndex(editors, i);
        // The answer's lists used here carry no read mark, so 0 replaces the record's default of
        // -1.
        team.read = 0;
        team.state = intAtIndex(states, i);
        team.createTime = intAtIndex(createTimes, i);
        team.editTime = intAtIndex(editTimes, i);
        team.refreshTime = intAtIndex(refreshTimes, i);
        teams.push_back(team);
    }
    co_return teams;
}

QCoro::Task<QList<TTDTodo>> TeamTodoApi::getTodosForTeamId(qint64 teamId)
{
    const QString url = servletUrl() + QStringLiteral("?type=getTodosForTeamId&username=") +
                        ApiClient::encodeQueryComponent(AppPrefs::username()) + QStringLiteral("&team_id=") +
                        QString::number(teamId);
    const QString text = co_await ApiClient::instance().getText(url);
    // Parsing with exceptions off yields a discarded value for broken text, which is told apart
    // below from valid JSON that is no list: the first throws, the second gives an empty list.
    const json decoded = json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded())
        throw std::runtime_error("FormatException: the todo answer is not JSON");
    QList<TTDTodo> todos;
    if (!decoded.is_array())
        co_return todos;
    todos.reserve(qsizetype(decoded.size()));
    for (const json& element : decoded)
        todos.push_back(TTDTodo::fromJson(mapFrom(element)));
    co_return todos;
}

QCoro::Task<TTDTeam> TeamTodoApi::addTeam(QString name)
{
    ApiClient::checkMemberText(name);
    const QString me = AppPrefs::username();
    TTDTeam team;
    team.teamName = name;
    team.username = me;
    team.createUser = me;
    team.shareUser = me;
    team.editUser = me;
    // With flag 1, state 0 and teamId still 0, typeFor falls through to its id test and sends
    // AddTeam.
    team.flag = 1;
    team.read = 1;
    team.state = 0;
    // One clock reading fills all three, so a new record's token and times are equal.
    team.token = team.createTime = team.editTime = now();
    const json answer = co_await postRecord(team.toJson());
    co_return applyTeamResp(team, answer);
}

QCoro::Task<TTDTeam> TeamTodoApi::editTeam(TTDTeam team, TeamEdit edit)
{
    if (edit.newName)
        ApiClient::checkMemberText(*edit.newName);
    TTDTeam sent = team;
    if (edit.newName)
        sent.teamName = *edit.newName;
    if (edit.shareUser)
        sent.shareUser = *edit.shareUser;
    if (edit.shareGroup)
        sent.shareGroup = *edit.shareGroup;
    sent.editUser = AppPrefs::username();
    // A single code is sent even when several fields change: users win over rooms, and rooms over
    // the name. A new name together with new rooms goes out as 22, with both fields set in the
    // record.
    sent.flag = edit.shareUser ? 21 : edit.shareGroup ? 22 : 2;
    sent.editTime = now();
    const json answer = co_await postRecord(sent.toJson());
    co_return applyTeamResp(sent, answer);
}

QCoro::Task<> TeamTodoApi::delTeam(TTDTeam team)
{
    team.editUser = AppPrefs::username();
    team.flag = 3;
    // State 3 is what makes typeFor choose DelTeam; the flag alone would not.
    team.state = 3;
    team.editTime = now();
    co_await postRecord(team.toJson());
}

QCoro::Task<TTDTodo> TeamTodoApi::addTodo(qint64 teamId, QString content)
{
    ApiClient::checkMemberText(content);
    const QString me = AppPrefs::username();
    TTDTodo todo;
    todo.teamId = teamId;
    todo.username = me;
    todo.createUser = me;
    todo.content = content;
    todo.editUser = me;
    todo.flag = 1;
    // Goes out as 0, not as the default -1; the id stays 0, which leads typeFor to AddTodo.
    todo.read = 0;
    todo.state = 0;
    todo.token = todo.createTime = todo.editTime = now();
    const json answer = co_await postRecord(todo.toJson());
    co_return applyTodoResp(todo, answer);
}

QCoro::Task<TTDTodo> TeamTodoApi::editTodo(TTDTodo todo, QString content)
{
    ApiClient::checkMemberText(content);
    todo.content = content;
    todo.editUser = AppPrefs::username();
    todo.flag = 2;
    todo.editTime = now();
    const json answer = co_await postRecord(todo.toJson());
    co_return applyTodoResp(todo, answer);
}

QCoro::Task<TTDTodo> TeamTodoApi::delTodo(TTDTodo todo)
{
    todo.editUser = AppPrefs::username();
    todo.flag = 3;
    todo.state = 3;
    todo.editTime = now();
    const json answer = co_await postRecord(todo.toJson());
    co_return applyTodoResp(todo, answer);
}

QCoro::Task<TTDTodo> TeamTodoApi::finishTodo(TTDTodo todo)
{
    todo.editUser = AppPrefs::username();
    // Flag 0 with state 1 selects FinishTodo.
    todo.flag = 0;
    todo.state = 1;
    todo.editTime = now();
    const json answer = co_await postRecord(todo.toJson());
    co_return applyTodoResp(todo, answer);
}

QCoro::Task<> TeamTodoApi::openTeam(qint64 teamId) { return postAction(QStringLiteral("OpenTeam"), "team_id", teamId); }

QCoro::Task<> TeamTodoApi::setTeamReaded(qint64 teamId)
{
    return postAction(QStringLiteral("SetTeamReaded"), "team_id", teamId);
}

QCoro::Task<> TeamTodoApi::openTodo(qint64 todoId) { return postAction(QStringLiteral("OpenTodo"), "todo_id", todoId); }

QCoro::Task<> TeamTodoApi::setTodoReaded(qint64 todoId)
{
    return postAction(QStringLiteral("SetTodoReaded"), "todo_id", todoId);
}

QCoro::Task<> TeamTodoApi::closeTodo(qint64 todoId)
{
    return postAction(QStringLiteral("CloseTodo"), "todo_id", todoId);
}

QString TeamTodoApi::typeFor(const json& record)
{
    const bool team = record.contains("team_name");
    const auto numberAt = [&record](const char* key) {
        const auto it = record.find(key);
        return it == record.end() ? qint64(0) : numFrom(*it);
    };
    const qint64 flag = numberAt("flag");
    const qint64 state = numberAt("state");
    const qint64 id = numberAt(team ? "team_id" : "todo_id");
    const QString edit = team ? QStringLiteral("EditTeam") : QStringLiteral("EditTodo");
    if (flag == 21 || flag == 22)
        return edit;
    if (state == 3)
        return team ? QStringLiteral("DelTeam") : QStringLiteral("DelTodo");
    // Teams have no finish call, so state 1 on a team goes on to the later tests.
    if (state == 1 && !team)
        return QStringLiteral("FinishTodo");
    if (flag == 2)
        return edit;
    if (id == 0)
        return team ? QStringLiteral("AddTeam") : QStringLiteral("AddTodo");
    return edit;
}

// Fields the answer lacks keep the sent value: a new team sent with teamId 0 takes the id 42 from
// the answer, while an answer without create_time leaves the client's time standing. The flag is
// cleared because the change is no longer pending.
TTDTeam TeamTodoApi::applyTeamResp(const TTDTeam& sent, const json& answer)
{
    TTDTeam team = sent;
    team.teamId = answerInt(answer, "team_id").value_or(sent.teamId);
    // A null name is treated as absent, so it cannot replace the name that was sent.
    if (const auto name = answer.find("team_name"); name != answer.end() && !name->is_null())
        team.teamName = textFrom(*name);
    team.createTime = answerInt(answer, "create_time").value_or(sent.createTime);
    team.editTime = answerInt(answer, "edit_time").value_or(sent.editTime);
    team.flag = 0;
    return team;
}

// Takes only the id and the two times from the answer; the content and state stay as sent.
TTDTodo TeamTodoApi::applyTodoResp(const TTDTodo& sent, const json& answer)
{
    TTDTodo todo = sent;
    todo.todoId = answerInt(answer, "todo_id").value_or(sent.todoId);
    todo.createTime = answerInt(answer, "create_time").value_or(sent.createTime);
    todo.editTime = answerInt(answer, "edit_time").value_or(sent.editTime);
    todo.flag = 0;
    return todo;
}
