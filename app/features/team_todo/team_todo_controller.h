#pragma once

#include "core/utils/async.h"
#include "features/team_todo/models/ttd_team.h"
#include "features/team_todo/models/ttd_todo.h"
#include "features/team_todo/team_todo_controller_deps.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

struct XmppPushEvent;

// The member's teams and the todo lists of the teams opened, with a per-account cache of both that stands in when
// the server cannot be reached. Every change waits for the server, then changes the lists; the server's pushes
// (TTD_Team, TTD_Todo) keep them in step with the other sharing members, and changes made by others are told as
// one-line notices. A log-out drops everything held, answers still on their way with it. UI thread.
class TeamTodoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool usingCache READ usingCache NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // With the app's services and the one XMPP client of the process.
    explicit TeamTodoController(QObject* parent = nullptr);
    TeamTodoController(TeamTodoControllerDeps deps, QObject* parent = nullptr);
    ~TeamTodoController() override;

    QList<TTDTeam> teams() const { return m_teams; }
    // A team fetch runs and nothing could be shown from memory or the cache.
    bool loading() const { return m_loading; }
    // The last failed team fetch when nothing could be shown instead.
    std::optional<QString> error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    // The teams shown are the remembered ones after a failed fetch.
    bool usingCache() const { return m_usingCache; }

    QList<TTDTodo> todosOf(qint64 teamId) const;
    // A list is held for the team (fetched, restored, made by a push or an add), even an empty one.
    Q_INVOKABLE bool hasLoadedTodos(qint64 teamId) const;
    // The held list came from a fetch or from the cache; a list made by a push or an add alone is not.
    Q_INVOKABLE bool hasFetchedTodos(qint64 teamId) const;
    // Some held todo of the team is not marked read.
    Q_INVOKABLE bool todoNotRead(qint64 teamId) const;
    Q_INVOKABLE bool todosLoadingOf(qint64 teamId) const;
    Q_INVOKABLE bool todosUsingCacheOf(qint64 teamId) const;
    std::optional<QString> todosErrorOf(qint64 teamId) const;

    // Never fail: a failure ends in the remembered lists or in the error text.
    QCoro::Task<> loadTeams();
    // One fetch per team at a time; a second call while one runs does nothing.
    QCoro::Task<> loadTodos(qint64 teamId, bool markRead = false);
    Q_INVOKABLE void requestTeams();
    Q_INVOKABLE void requestTodos(qint64 teamId, bool markRead = false);

    // Operations: each waits for the server, whose failure reaches the caller and changes nothing; then the lists
    // change and the controller notifies once. The todo operations but addTodo change nothing when no list is
    // held for the team. They raise OwnerGone when a log-out came between.
    QCoro::Task<TTDTeam> addTeam(QString name);
    QCoro::Task<> renameTeam(TTDTeam team, QString newName);
    QCoro::Task<> shareTeamUsers(TTDTeam team, QString shareUser);
    QCoro::Task<> shareTeamGroups(TTDTeam team, QString shareGroup);
    QCoro::Task<> deleteTeam(TTDTeam team);
    QCoro::Task<> clearTeam(TTDTeam team);
    QCoro::Task<> openTeam(qint64 teamId);
    QCoro::Task<TTDTodo> addTodo(qint64 teamId, QString content);
    QCoro::Task<> editTodo(qint64 teamId, TTDTodo todo, QString content);
    QCoro::Task<> deleteTodo(qint64 teamId, TTDTodo todo);
    QCoro::Task<> finishTodo(qint64 teamId, TTDTodo todo);
    QCoro::Task<> openTodo(qint64 teamId, TTDTodo todo);
    QCoro::Task<> clearTodo(qint64 teamId, TTDTodo todo);
    QCoro::Task<> closeTodo(TTDTodo todo);

    // Stops listening to pushes; notices are dropped from then on.
    void dispose();

    // Teams by name as they stand, by UTF-16 code units.
    static void sortTeams(QList<TTDTeam>& teams);
    // A sorted copy: content group (digit, ASCII letter, other), then the trimmed lower-cased content, then the
    // content; state and read marks take no part.
    static QList<TTDTodo> sortTodos(const QList<TTDTodo>& todos);

    // Push handling: pushes of other kinds are ignored, as is every push while no member is signed in or a log-out
    // is under way.
    void onPush(const XmppPushEvent& event);
    void handleTeamPush(const QString& jsonStr);
    void handleTodoPush(const QString& jsonStr);
    // Keeps the team when the member created it, is named in its share_user or is in a room of its share_group
    // (a failing room store keeps it); else removes it.
    QCoro::Task<> handleShareGroupPush(qint64 teamId, TTDTeam team);
    // The sender's nickname (or user name), two blanks and the text, on syncNotices.
    void emitNotice(const QString& sender, const QString& text);

signals:
    void changed();
    // A one-line notice of another member's change; delivered after the push has been applied.
    void syncNotices(const QString& notice);

private:
    struct TodoState {
        std::optional<QList<TTDTodo>> todos; // held list
        bool fetching = false;               // a fetch runs (whether or not something is shown)
        bool loading = false;                // a fetch runs and nothing could be shown
        std::optional<QString> error;
        bool usingCache = false;
        bool fetched = false;
    };

    const TodoState* todoState(qint64 teamId) const;
    bool restoreTeams();
    bool restoreTodos(qint64 teamId);
    void holdTodos(qint64 teamId, QList<TTDTodo> todos);
    void dropTodos(qint64 teamId);
    void dropAllTodos();
    // The teams a todo list is held for.
    QList<qint64> heldTodoTeams() const;
    void replaceTeams(qint64 teamId, const TTDTeam& team);
    void upsertTeam(const TTDTeam& team);
    void removeTeam(qint64 teamId);
    void dropAll();
    void notify();
    // Stops the calling step (OwnerGone) when the controller went or the session it began in ended.
    template <typename T>
    QCoro::Task<T> inSession(QCoro::Task<T> task);

    TeamTodoControllerDeps m_deps;
    QList<TTDTeam> m_teams;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_usingCache = false;
    std::map<qint64, TodoState> m_todos;
    QMetaObject::Connection m_pushSubscription;
    bool m_disposed = false;
    bool m_leaving = false; // a log-out has stopped the controller and not yet cleared the account
    quint64 m_session = 0;
};

template <typename T>
QCoro::Task<T> TeamTodoController::inSession(QCoro::Task<T> task)
{
    const quint64 session = m_session;
    return guarded(this, std::move(task), [this, session] { return m_session == session; });
}
