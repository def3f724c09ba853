#pragma once

#include "features/contacts/models/room.h"
#include "features/team_todo/models/ttd_team.h"
#include "features/team_todo/team_list_model.h"
#include "features/team_todo/team_todo_names.h"
#include "features/team_todo/team_todo_page_services.h"
#include "models/user.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

class TeamTodoController;

// The team list page with its team menu: the controller's teams as rows, adding, clearing, deleting, renaming and
// sharing teams, and the notices of other members' changes. Dialogs, toasts and navigation leave through signals
// the view follows; the view answers a dialog with the matching answer call. UI thread.
class TeamTodoPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(TeamListModel* rows READ rows CONSTANT)
    // "[ n ]" while teams are held (deleted ones counted); empty otherwise.
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY listChanged)
    // No team held: the view shows emptyText in place of the rows.
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    // The add button's permission check passed (the view follows its gate).
    Q_PROPERTY(bool addAllowed READ addAllowed WRITE setAddAllowed NOTIFY listChanged)
    Q_PROPERTY(bool editMode READ editMode NOTIFY editModeChanged)
    Q_PROPERTY(int rowHeight READ rowHeight CONSTANT)

public:
    static constexpr int kRowHeight = 60;

    explicit TeamTodoPageState(QObject* parent = nullptr);
    // Tests: services of their own; call start().
    TeamTodoPageState(TeamTodoPageServices services, QObject* parent = nullptr);

    TeamListModel* rows() { return &m_rows; }
    QString countText() const;
    bool offline() const;
    bool showEmpty() const;
    QString emptyText() const;
    bool addAllowed() const { return m_addAllowed; }
    void setAddAllowed(bool allowed);
    bool editMode() const { return m_editMode; }
    int rowHeight() const { return kRowHeight; }
    const TeamTodoNames& names() const { return m_names; }
    QList<User> users() const { return m_users; }
    QList<Room> groupRooms() const { return m_rooms; }

    // The colour and subtitle of a team's row, and its folder icon.
    static TeamRowLook teamInfo(const TTDTeam& team, const TeamTodoController& controller, const TeamTodoNames& names);
    // The new share lists from a share dialog: the ticked entries in the offered order, then the earlier entries
    // the dialog did not offer; for users the creator last. ticked holds offered entries only.
    static QString newShareUser(const TTDTeam& team, const QStringList& offered, const QStringList& ticked);
    static QString newShareGroup(const TTDTeam& team, const QStringList& offered, const QStringList& ticked);

    void start();
    QCoro::Task<> runStart();
    QCoro::Task<> loadContacts();
    QCoro::Task<> preloadUsers(QList<TTDTeam> teams);

    Q_INVOKABLE void refreshAll();
    QCoro::Task<> runRefreshAll();
    Q_INVOKABLE void tapRow(int row);
    Q_INVOKABLE void longPressRow(int row);
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void deleteFromEdit();
    QCoro::Task<> runDeleteFromEdit();
    // The todo list page that tapRow opened has closed.
    Q_INVOKABLE void todoPageClosed();
    Q_INVOKABLE void addTeam();
    Q_INVOKABLE void answerPrompt(bool ok, const QString& text);
    Q_INVOKABLE void answerConfirm(bool ok);
    // ticks: one flag per offered entry, in order.
    Q_INVOKABLE void answerShare(bool ok, const QVariantList& ticks);
    Q_INVOKABLE void openMenu(int row);
    Q_INVOKABLE void chooseMenu(const QString& key);

    // The menu of a team: entries {key, text}; the four permission-checked ones in order.
    QCoro::Task<QVariantList> teamMore(TTDTeam team);
    QCoro::Task<> runOpenMenu(TTDTeam team);
    void onMoreAction(const TTDTeam& team, const QString& key);
    QString shareUserNames(const QString& text) const;
    QString shareGroupNames(const QString& text) const;

    // The steps behind the answers, for tests.
    QCoro::Task<> runAddTeam(QString text);
    QCoro::Task<> runRename(TTDTeam team, QString text);
    QCoro::Task<> runClear(TTDTeam team);
    QCoro::Task<> runDelete(TTDTeam team);
    QCoro::Task<> runShareUsers(TTDTeam team, QString shareUser);
    QCoro::Task<> runShareGroups(TTDTeam team, QString shareGroup);

    void classBegin() override;
    void componentComplete() override { start(); }

signals:
    void listChanged();
    void editModeChanged();
    void toastRequested(const QString& message);
    void todoPageRequested(qint64 teamId, const QVariant& team);
    // A one-field text dialog; answered with answerPrompt.
    void promptRequested(const QString& title, const QString& hint, const QString& initial);
    // A question with Cancel and OK; answered with answerConfirm.
    void confirmRequested(const QString& title, const QString& text);
    // A message with OK alone.
    void alertRequested(const QString& title, const QString& text);
    void menuReady(const QVariantList& entries);
    // entries: {label, ticked}; answered with answerShare.
    void shareRequested(const QString& title, const QVariantList& entries);
    void refreshEnded();

private:
    enum class Pending { None, Add, Rename, Clear, Delete, ShareUsers, ShareGroups };

    TeamTodoController* controller() const;
    std::optional<TTDTeam> teamAt(int row) const;
    void sync();
    // Fetches the todos of the teams shown that have none fetched, each team once (refreshAll fetches all).
    void loadMissing();
    void setEditMode(bool on);
    void ask(Pending kind, const TTDTeam& team);
    void askConfirm(Pending kind, const TTDTeam& team);
    void showShareUsers(const TTDTeam& team);
    void showShareGroups(const TTDTeam& team);
    QList<User> shareCandidates(const TTDTeam& team) const;

    TeamTodoPageServices m_services;
    TeamListModel m_rows;
    TeamTodoNames m_names;
    QList<User> m_users;
    QList<Room> m_rooms;
    bool m_editMode = false;
    std::optional<TTDTeam> m_longPressed;
    std::optional<TTDTeam> m_menuTeam;
    Pending m_pending = Pending::None;
    std::optional<TTDTeam> m_pendingTeam;
    QStringList m_offered; // the entries of the open share dialog
    bool m_started = false;
    bool m_addAllowed = false;
    QSet<qint64> m_askedTodos;
};
