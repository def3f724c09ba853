#pragma once

#include "features/team_todo/models/ttd_team.h"
#include "features/team_todo/models/ttd_todo.h"

#include <QList>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// The one client of the server's `teamtodo` servlet; no state. A failed request raises ApiException, a todo answer
// that is not JSON a format error, a text field of the wrong kind FieldTypeError. A post the server answers with
// `result` false raises ApiException (AppStrings::serverRefused). The member is the signed-in one.
class TeamTodoApi {
public:
    // What editTeam changes; the fields not given stay as they are.
    struct TeamEdit {
        std::optional<QString> newName;
        std::optional<QString> shareGroup;
        std::optional<QString> shareUser;
    };

    static TeamTodoApi& instance();

    // The member's teams in the server's order; empty unless the answer says `result` true.
    QCoro::Task<QList<TTDTeam>> getAllTeams(QString username);
    QCoro::Task<QList<TTDTodo>> getTodosForTeamId(qint64 teamId);

    // Record posts: each returns the record sent, merged with the server's answer. Names and contents must pass
    // ApiClient::checkMemberText.
    QCoro::Task<TTDTeam> addTeam(QString name);
    QCoro::Task<TTDTeam> editTeam(TTDTeam team, TeamEdit edit);
    QCoro::Task<> delTeam(TTDTeam team);
    QCoro::Task<TTDTodo> addTodo(qint64 teamId, QString content);
    QCoro::Task<TTDTodo> editTodo(TTDTodo todo, QString content);
    QCoro::Task<TTDTodo> delTodo(TTDTodo todo);
    QCoro::Task<TTDTodo> finishTodo(TTDTodo todo);

    // What the member is looking at.
    QCoro::Task<> openTeam(qint64 teamId);
    QCoro::Task<> setTeamReaded(qint64 teamId);
    QCoro::Task<> openTodo(qint64 todoId);
    QCoro::Task<> setTodoReaded(qint64 todoId);
    QCoro::Task<> closeTodo(qint64 todoId);

    // The call a record post is sent as, decided from the record's map.
    static QString typeFor(const nlohmann::ordered_json& record);
    // The record sent with what the answer holds of it; flag 0.
    static TTDTeam applyTeamResp(const TTDTeam& sent, const nlohmann::ordered_json& answer);
    static TTDTodo applyTodoResp(const TTDTodo& sent, const nlohmann::ordered_json& answer);

private:
    TeamTodoApi() = default;
};
