// The server's team todo pushes applied to the held lists.

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/lenient.h"
#include "core/utils/tv_json.h"
#include "features/abo/abo_api.h"
#include "features/chat/avatar_service.h"
#include "features/team_todo/team_todo_controller.h"
#include "features/xmpp/xmpp_push_event.h"

#include <QDebug>

namespace {

using json = nlohmann::ordered_json;

// What every team todo push carries besides its record.
struct PushHead {
    json map;
    QString action;
    QString sender;
    qint64 teamId = 0;
};

// Line feeds travel as "/#*/" inside the attribute.
PushHead readHead(const QString& jsonStr)
{
    QString text = jsonStr;
    text.replace(QStringLiteral("/#*/"), QStringLiteral("\n"));
    PushHead head;
    head.map = TvJson::decode(text);
    head.action = textAt(head.map, "ActionType");
    head.sender = textAt(head.map, "Sender");
    head.teamId = head.map.contains("team_id") ? AboApi::toInt(head.map["team_id"]).value_or(0) : 0;
    return head;
}

QCoro::Task<> rememberNickname(AvatarService* avatars, QString username)
{
    try {
        co_await avatars->userOf(username);
    } catch (...) {
        // Only the next notice's name is at stake.
    }
}

} // namespace

void TeamTodoController::onPush(const XmppPushEvent& event)
{
    const std::optional<PushMessageIq> push = event.pushIq();
    if (m_disposed || m_leaving || !push || !push->isTeamPush() || AppPrefs::username().isEmpty())
        return;
    try {
        if (push->type == u"TTD_Team")
            handleTeamPush(push->jsonStr);
        else
            handleTodoPush(push->jsonStr);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[TeamTodo] TTD push parse failed: ") + QString::fromUtf8(e.what());
    }
}

void TeamTodoController::handleTodoPush(const QString& jsonStr)
{
    const PushHead head = readHead(jsonStr);
    if (head.teamId == 0)
        return;
    const QString me = AppPrefs::username();
    const bool fromOther = head.sender != me;
    const qint64 todoId = head.map.contains("todo_id") ? AboApi::toInt(head.map["todo_id"]).value_or(0) : 0;
    QList<TTDTodo> todos = todosOf(head.teamId);

    if (head.action == u"DelTodo") {
        // Also the member's own: the server keeps a deleted todo until the member clears it, as deleteTodo does.
        for (TTDTodo& held : todos) {
            if (held.todoId == todoId)
                held = held.copyWith({.state = 3});
        }
        if (fromOther)
            emitNotice(head.sender, AppStrings::ttdDelOneTodo());
    } else {
        TTDTodo todo = TTDTodo::fromJson(head.map);
        if (todo.username.isEmpty())
            todo.username = me;
        // The server's record carries no read mark of this member: the member has seen an own change.
        if (!fromOther)
            todo.read = 1;
        else if (head.action == u"EditTodo")
            todo.read = 0;
        if (fromOther) {
            if (head.action == u"AddTodo")
                emitNotice(head.sender, AppStrings::ttdAddOneTodo());
            else if (head.action == u"EditTodo")
                emitNotice(head.sender, AppStrings::ttdEditOneTodo());
            else if (head.action == u"FinishTodo")
                emitNotice(head.sender, AppStrings::ttdFinishOneTodo());
        }
        const auto same =
            std::find_if(todos.begin(), todos.end(), [&](const TTDTodo& held) { return held.todoId == todo.todoId; });
        if (same != todos.end())
            *same = todo;
        else
            todos.push_back(todo);
    }
    holdTodos(head.teamId, sortTodos(todos));
    notify();
}

void TeamTodoController::handleTeamPush(const QString& jsonStr)
{
    const PushHead head = readHead(jsonStr);
    if (head.teamId == 0)
        return;
    const QString me = AppPrefs::username();
    const bool fromOther = head.sender != me;

    if (head.action == u"DelTeam") {
        // Also the member's own: the team stays listed as deleted until cleared, as deleteTeam leaves it.
        QList<TTDTeam> teams = m_teams;
        for (TTDTeam& held : teams) {
            if (held.teamId == head.teamId)
                held = held.copyWith({.state = 3});
        }
        m_teams = teams;
    } else if (head.action == u"EditShareUser" || head.action == u"EditShareGroup") {
        spawn(handleShareGroupPush(head.teamId, TTDTeam::fromJson(head.map)), QStringLiteral("[TeamTodo] share push"));
    } else {
        TTDTeam team = TTDTeam::fromJson(head.map);
        if (team.username.isEmpty())
            team.username = me;
        if (fromOther && head.action == u"EditTeam")
            emitNotice(head.sender, AppStrings::rename());
        upsertTeam(team);
    }
    notify();
}

QCoro::Task<> TeamTodoController::handleShareGroupPush(qint64 teamId, TTDTeam team)
{
    const QString me = AppPrefs::username();
    if (team.username.isEmpty())
        team.username = me;
    // The creator and the members named keep the team without asking the room store.
    bool keep = team.createUser == me || team.sharesWithUser(me);
    if (!keep && !team.shareGroup.isEmpty() && m_deps.groupRoomNames) {
        try {
            const QStringList rooms = co_await inSession(m_deps.groupRoomNames(me));
            const QStringList pieces = team.shareGroup.split(u',');
            keep = std::any_of(rooms.begin(), rooms.end(), [&](const QString& room) { return pieces.contains(room); });
        } catch (const OwnerGone&) {
            co_return;
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("[TeamTodo] room check failed, the team stays: ") +
                                        QString::fromUtf8(e.what());
            keep = true;
        }
    }
    if (keep) {
        upsertTeam(team);
        // The lists dropped are fetched again at once (the cache stands in meanwhile), else every team would
        // show no todos until the member refreshes.
        const QList<qint64> held = heldTodoTeams();
        dropAllTodos();
        spawn(loadTeams(), QStringLiteral("[TeamTodo] load teams"));
        for (const qint64 heldTeam : held)
            requestTodos(heldTeam);
    } else {
        removeTeam(teamId);
    }
    notify();
}

void TeamTodoController::emitNotice(const QString& sender, const QString& text)
{
    if (m_disposed)
        return;
    const QString nickname = m_deps.avatars->cachedNickname(sender).value_or(QString()).trimmed();
    const QString notice = (nickname.isEmpty() ? sender : nickname) + QStringLiteral("  ") + text;
    spawn(rememberNickname(m_deps.avatars, sender), QStringLiteral("[TeamTodo] nickname"));
    // Listeners hear it once the push has been applied, like every other change.
    QMetaObject::invokeMethod(
        this,
        [this, notice] {
            if (!m_disposed)
                emit syncNotices(notice);
        },
        Qt::QueuedConnection);
}
