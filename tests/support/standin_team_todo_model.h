#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

class StandinServer;
struct StandinReply;
struct StandinRequest;

// A stateful stand-in of the server's `teamtodo` servlet, served by a StandinServer: teams with their shares,
// todo items with server ids, the member action posts, and after every change a push ("TTD_Team" or "TTD_Todo")
// to every member who shares the team, the sender included, through `push` (OpenTodo and CloseTodo too, with
// the todo's open_user). Times are the model's clock (nowMs).
// A member's todo answers carry read 1 for what that member has seen (edited, opened, or opened the team of) since
// its last change; pushes, one record for all, carry read 0.
class StandinTeamTodoModel {
public:
    struct Team {
        qint64 teamId = 0;
        QString name;
        QString createUser;
        QString shareUser;  // user names joined by ","
        QString shareGroup; // room names joined by ","
        QString editUser;
        qint64 state = 0;
        qint64 createTime = 0;
        qint64 editTime = 0;
    };
    struct Todo {
        qint64 todoId = 0;
        qint64 teamId = 0;
        QString createUser;
        QString content;
        QString editUser;
        qint64 state = 0;
        qint64 createTime = 0;
        qint64 editTime = 0;
        QString openUser; // who has it open, joined by ",": OpenTodo appends, CloseTodo removes; the first holds it
    };
    // One push as the server sends it.
    struct Push {
        QStringList members; // who receives it
        QString type;        // "TTD_Team" or "TTD_Todo"
        QString jsonStr;     // TvJson, line feeds written "/#*/"
    };

    // Installs itself as the server's `teamtodo` servlet; the model must outlive the server's use.
    explicit StandinTeamTodoModel(StandinServer& server);

    // Stored as if made earlier; the team's creator shares it with itself.
    qint64 addTeam(const QString& name, const QString& creator, const QString& shareUser = {},
                   const QString& shareGroup = {});
    qint64 addTodo(qint64 teamId, const QString& content, const QString& creator);
    QList<Team> teams() const { return m_teams.values(); }
    QList<Todo> todosOf(qint64 teamId) const;
    // The rooms the model knows, for the members a share_group reaches.
    void setRoom(const QString& room, const QStringList& members) { m_rooms[room] = members; }
    // Every user name the team reaches: creator, share_user and the members of its rooms.
    QStringList membersOf(const Team& team) const;

    // Where the pushes go (an XMPP client double, the Prosody module); none: they are only recorded.
    std::function<void(const Push&)> push;
    QList<Push> pushes;
    // The member action posts received, as "type:id".
    QStringList actions;

    void setNowMs(qint64 ms) { m_nowMs = ms; }
    // Posts are answered with `result` false (the flag, or the text "false") while set.
    enum class Refuse { No, Flag, Text };
    void setRefusePosts(Refuse refuse) { m_refuse = refuse; }
    // Every request is answered with status 503 while set.
    void setUnavailable(bool down) { m_unavailable = down; }
    // The teams answer as a TvJson text instead of JSON.
    void setTeamsAsTvJson(bool tv) { m_teamsAsTvJson = tv; }
    // Runs inside a request's handling, before the answer leaves.
    std::function<void(const StandinRequest&)> whileAnswering;

private:
    StandinReply serve(const StandinRequest& request);
    StandinReply teamsAnswer(const QString& username) const;
    StandinReply todosAnswer(const QString& username, qint64 teamId) const;
    StandinReply post(const QString& type, const nlohmann::ordered_json& payload);
    nlohmann::ordered_json teamRecord(const Team& team, const QString& username) const;
    nlohmann::ordered_json todoRecord(const Todo& todo, const QString& username) const;
    void send(const QStringList& members, const QString& type, nlohmann::ordered_json map);

    QMap<qint64, Team> m_teams;
    QMap<qint64, Todo> m_todos;
    QMap<QString, QStringList> m_rooms;
    std::set<std::pair<QString, qint64>> m_clearedTeams; // member, team id
    std::set<std::pair<QString, qint64>> m_clearedTodos; // member, todo id
    // Who has seen a todo as it stands: its last editor, and members who opened it or its team since.
    std::set<std::pair<QString, qint64>> m_readTodos; // member, todo id
    qint64 m_nextId = 100;
    qint64 m_nowMs = 1'714'700'000'000;
    Refuse m_refuse = Refuse::No;
    bool m_unavailable = false;
    bool m_teamsAsTvJson = false;
};
