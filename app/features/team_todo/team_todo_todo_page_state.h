#pragma once

#include "features/team_todo/models/ttd_team.h"
#include "features/team_todo/models/ttd_todo.h"
#include "features/team_todo/team_todo_names.h"
#include "features/team_todo/team_todo_page_services.h"
#include "features/team_todo/todo_list_model.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

class TeamTodoController;

// The todo list page of one team: the team's held todos as rows of a fixed extent, opening, finishing, deleting
// and clearing them, search, and the notices of other members' changes. Dialogs, toasts and the editor leave
// through signals the view follows. UI thread.
class TeamTodoTodoPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // From the team list, fixed once the page is built. team: the TTDTeam as it was at opening.
    Q_PROPERTY(qint64 teamId READ teamId WRITE setTeamId NOTIFY pageChanged)
    Q_PROPERTY(QVariant team READ team WRITE setTeam NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(TodoListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY listChanged)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    Q_PROPERTY(int rowExtent READ rowExtent CONSTANT)

public:
    // A 60-high row below a gap of 10; the search finds a row's offset as its position times this.
    static constexpr int kRowExtent = 70;

    explicit TeamTodoTodoPageState(QObject* parent = nullptr);
    // Tests: services of their own; set teamId and team, then call start().
    TeamTodoTodoPageState(TeamTodoPageServices services, QObject* parent = nullptr);

    qint64 teamId() const { return m_teamId; }
    void setTeamId(qint64 teamId);
    QVariant team() const;
    void setTeam(const QVariant& team);
    QString title() const { return m_title; }
    TodoListModel* rows() { return &m_rows; }
    QString countText() const;
    bool offline() const;
    bool showEmpty() const;
    QString emptyText() const;
    int rowExtent() const { return kRowExtent; }
    const TeamTodoNames& names() const { return m_names; }

    static TodoRowLook todoStyle(const TTDTodo& todo, const TeamTodoNames& names);
    static QString stateLabel(qint64 state);
    // The item menu: entries {key, text}.
    static QVariantList todoMore(const TTDTodo& todo);
    // The first held todo whose content holds text (letter case counting); -1 for none.
    static int searchHit(const QList<TTDTodo>& todos, const QString& text);

    void start();
    QCoro::Task<> loadFriends();
    QCoro::Task<> preloadUsers(QList<TTDTodo> todos);

    Q_INVOKABLE void refresh();
    QCoro::Task<> runRefresh();
    Q_INVOKABLE void tapRow(int row);
    Q_INVOKABLE void addTodo();
    Q_INVOKABLE void openMenu(int row);
    Q_INVOKABLE void chooseMenu(const QString& key);
    Q_INVOKABLE void answerConfirm(bool ok);
    Q_INVOKABLE void search(const QString& text);
    // The editor that editorRequested opened has closed.
    Q_INVOKABLE void editorClosed();

    // The steps behind the calls, for tests.
    QCoro::Task<> editTodo(std::optional<TTDTodo> todo);
    QCoro::Task<> runFinish(TTDTodo todo);
    QCoro::Task<> runDelete(TTDTodo todo);
    QCoro::Task<> runClear(TTDTodo todo);
    QCoro::Task<> reloadAfterEditor();

    void classBegin() override;
    void componentComplete() override { start(); }

signals:
    void pageChanged();
    void listChanged();
    void toastRequested(const QString& message);
    // todo: the TTDTodo to open, or nothing for a new one.
    void editorRequested(qint64 teamId, const QVariant& todo);
    void confirmRequested(const QString& title, const QString& text);
    void alertRequested(const QString& title, const QString& text);
    void menuReady(const QVariantList& entries);
    void scrollToRequested(int row);
    void refreshEnded();

private:
    enum class Pending { None, FinishThenView, Clear, Finish, Delete };

    TeamTodoController* controller() const;
    QList<TTDTodo> todos() const;
    std::optional<TTDTodo> todoAt(int row) const;
    void askConfirm(Pending kind, const TTDTodo& todo);

    TeamTodoPageServices m_services;
    TodoListModel m_rows;
    TeamTodoNames m_names;
    qint64 m_teamId = 0;
    std::optional<TTDTeam> m_team;
    QString m_title;
    std::optional<TTDTodo> m_menuTodo;
    Pending m_pending = Pending::None;
    std::optional<TTDTodo> m_pendingTodo;
    bool m_editorOnExisting = false;
    bool m_started = false;
};
