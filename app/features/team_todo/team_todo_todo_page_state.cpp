#include "features/team_todo/team_todo_todo_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/team_todo/team_todo_change.h"
#include "features/team_todo/models/ttd_time.h"
#include "features/team_todo/team_todo_controller.h"

#include <QVariantMap>

namespace {

const QString kAssets = QStringLiteral("qrc:/qt/qml/Marlowfen/assets/ui/");

QVariantMap entry(const QString& key, const QString& text) { return {{"key", key}, {"text", text}}; }

} // namespace

TeamTodoTodoPageState::TeamTodoTodoPageState(QObject* parent)
    : QObject(parent)
    , m_rows(this)
{
}

TeamTodoTodoPageState::TeamTodoTodoPageState(TeamTodoPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_rows(this)
{
}

// QML calls this after construction and before it sets properties. The constructor is too early
// for this lookup, because the object has no engine to ask until QML has created it.
void TeamTodoTodoPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).teamTodo; }

TeamTodoController* TeamTodoTodoPageState::controller() const
{
    return m_services.controller ? m_services.controller() : nullptr;
}

void TeamTodoTodoPageState::setTeamId(qint64 teamId)
{
    m_teamId = teamId;
    m_rows.setTeamId(teamId);
    emit pageChanged();
}

QVariant TeamTodoTodoPageState::team() const { return m_team ? QVariant::fromValue(*m_team) : QVariant(); }

void TeamTodoTodoPageState::setTeam(const QVariant& team)
{
    // The title stays the name the team had when the page opened.
    if (m_team || !team.canConvert<TTDTeam>())
        return;
    m_team = team.value<TTDTeam>();
    m_title = m_team->teamName;
    emit pageChanged();
}

QList<TTDTodo> TeamTodoTodoPageState::todos() const
{
    const TeamTodoController* c = controller();
    return c ? c->todosOf(m_teamId) : QList<TTDTodo>();
}

std::optional<TTDTodo> TeamTodoTodoPageState::todoAt(int row) const
{
    const QList<TTDTodo> held = todos();
    if (row < 0 || row >= held.size())
        return std::nullopt;
    return held.at(row);
}

QString TeamTodoTodoPageState::countText() const
{
    const qsizetype count = todos().size();
    return count > 0 ? QStringLiteral("[ %1 ]").arg(count) : QString();
}

bool TeamTodoTodoPageState::offline() const
{
    const TeamTodoController* c = controller();
    return c && c->todosUsingCacheOf(m_teamId);
}

bool TeamTodoTodoPageState::showEmpty() const
{
    const TeamTodoController* c = controller();
    // An empty list that is still loading is not reported as empty, so the empty text does not
    // flash up during a first fetch. Without a controller the page counts as empty.
    return todos().isEmpty() && !(c && c->todosLoadingOf(m_teamId));
}

QString TeamTodoTodoPageState::emptyText() const
{
    const TeamTodoController* c = controller();
    const std::optional<QString> error = c ? c->todosErrorOf(m_teamId) : std::nullopt;
    return error ? *error : AppStrings::noTodoAdd();
}

TodoRowLook TeamTodoTodoPageState::todoStyle(const TTDTodo& todo, const TeamTodoNames& names)
{
    const QString time = formatTtdTime(todo.editTime);
    // openUser is a comma-separated list and its first entry alone counts as the holder. With
    // "ann,bob" the row reads as open with ann for everyone but ann, bob included; ann herself
    // falls through to the unread and plain cases.
    const QString holder = todo.openUser.section(QLatin1Char(','), 0, 0);
    if (todo.flag != 0)
        return {kAssets + QStringLiteral("file_no_syn_icon.png"), AppStrings::notSynced(), QStringLiteral("black"),
                false};
    if (todo.state == 1)
        return {kAssets + QStringLiteral("file_complete_icon.png"),
                AppStrings::doneBy(names.nicknameOf(todo.editUser), time), QStringLiteral("#8B4513"), true};
    if (todo.state == 3)
        return {kAssets + QStringLiteral("file_delete_icon.png"),
                AppStrings::deleteBy(names.nicknameOf(todo.editUser), time), QStringLiteral("red"), true};
    if (!todo.openUser.isEmpty() && holder != AppPrefs::username())
        return {kAssets + QStringLiteral("file_busy_icon.png"), AppStrings::openWith(names.nicknameOf(holder)),
                QStringLiteral("black"), false};
    if (todo.read != 1)
        return {kAssets + QStringLiteral("file_change_icon.png"),
                AppStrings::updateBy(names.nicknameOf(todo.editUser), time), QStringLiteral("#4888F9"), false};
    return {kAssets + QStringLiteral("file_icon.png"), AppStrings::updateBy(names.nicknameOf(todo.editUser), time),
            QStringLiteral("black"), false};
}

QString TeamTodoTodoPageState::stateLabel(qint64 state)
{
    if (state == 1)
        return AppStrings::done();
    if (state == 3)
        return AppStrings::delete_();
    return AppStrings::normal();
}

QVariantList TeamTodoTodoPageState::todoMore(const TTDTodo& todo)
{
    QVariantList entries{entry(QStringLiteral("info"), AppStrings::info())};
    if (todo.state == 3) {
        entries << entry(QStringLiteral("clear"), AppStrings::clear());
        return entries;
    }
    if (todo.state != 1)
        entries << entry(QStringLiteral("finish"), AppStrings::completed());
    if (AppPrefs::username() == todo.createUser || AppPrefs::roleId() == 10)
        entries << entry(QStringLiteral("del"), AppStrings::delete_());
    return entries;
}

int TeamTodoTodoPageState::searchHit(const QList<TTDTodo>& todos, const QString& text)
{
    // The index returned is also the row number to scroll to. The search starts at the top each
    // time, so repeating it with the same text finds the same first hit.
    for (qsizetype i = 0; i < todos.size(); ++i) {
        if (todos.at(i).content.contains(text, Qt::CaseSensitive))
            return int(i);
    }
    return -1;
}

// --- start and loading

void TeamTodoTodoPageState::start()
{
    if (m_started)
        return;
    // Set before the controller is looked up, so a start without a controller still counts and a
    // second call does nothing.
    m_started = true;
    m_names = TeamTodoNames(m_services.cachedNickname);
    m_rows.setLook([this](const TTDTodo& todo) { return todoStyle(todo, m_names); });
    TeamTodoController* c = controller();
    if (!c)
        return;
    m_rows.setController(c);
    connect(c, &TeamTodoController::changed, this, &TeamTodoTodoPageState::listChanged);
    connect(c, &TeamTodoController::syncNotices, this, &TeamTodoTodoPageState::toastRequested);
    if (!c->hasFetchedTodos(m_teamId))
        c->requestTodos(m_teamId, true);
    emit listChanged();
    spawn(loadFriends(), QStringLiteral("[TeamTodo] friends"));
    spawn(preloadUsers(c->todosOf(m_teamId)), QStringLiteral("[TeamTodo] users"));
}

QCoro::Task<> TeamTodoTodoPageState::loadFriends()
{
    if (!m_services.friends)
        co_return;
    try {
        QList<Friend> friends = co_await guarded(this, m_services.friends(AppPrefs::username()));
        m_names.setFriends(std::move(friends));
        m_rows.redraw();
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        // Names then come from the member cache or stay user names.
    }
}

QCoro::Task<> TeamTodoTodoPageState::preloadUsers(QList<TTDTodo> todos)
{
    QStringList names;
    for (const TTDTodo& todo : todos)
        names << todo.editUser << todo.createUser << todo.openUser.split(QLatin1Char(','));
    const bool asked = co_await TeamTodoNames::preloadUsers(this, std::move(names), m_services.userOf);
    if (asked)
        m_rows.redraw();
}

void TeamTodoTodoPageState::refresh() { spawn(runRefresh(), QStringLiteral("[TeamTodo] refresh")); }

QCoro::Task<> TeamTodoTodoPageState::runRefresh()
{
    if (TeamTodoController* c = controller())
        co_await guarded(this, c->loadTodos(m_teamId, true));
    // Sent without a controller too, so the view can end its refresh display although nothing was
    // loaded.
    emit refreshEnded();
}

// --- rows

void TeamTodoTodoPageState::tapRow(int row)
{
    const std::optional<TTDTodo> todo = todoAt(row);
    if (!todo)
        return;
    if (todo->state == 1)
        askConfirm(Pending::FinishThenView, *todo);
    else if (todo->state == 3)
        askConfirm(Pending::Clear, *todo);
    else
        spawn(editTodo(todo), QStringLiteral("[TeamTodo] open todo"));
}

void TeamTodoTodoPageState::addTodo() { spawn(editTodo(std::nullopt), QStringLiteral("[TeamTodo] new todo")); }

QCoro::Task<> TeamTodoTodoPageState::editTodo(std::optional<TTDTodo> todo)
{
    TeamTodoController* c = controller();
    if (todo && todo->todoId != 0 && todo->state != 1 && c) {
        try {
            co_await guarded(this, c->openTodo(m_teamId, *todo));
        } catch (const OwnerGone&) {
            co_return;
        } catch (...) {
            // The editor opens regardless.
        }
    }
    m_editorOnExisting = todo.has_value();
    emit editorRequested(m_teamId, todo ? QVariant::fromValue(*todo) : QVariant());
}

void TeamTodoTodoPageState::editorClosed()
{
    if (std::exchange(m_editorOnExisting, false))
        spawn(reloadAfterEditor(), QStringLiteral("[TeamTodo] reload"));
}

QCoro::Task<> TeamTodoTodoPageState::reloadAfterEditor()
{
    if (TeamTodoController* c = controller())
        co_await guarded(this, c->loadTodos(m_teamId, true));
}

void TeamTodoTodoPageState::askConfirm(Pending kind, const TTDTodo& todo)
{
    // Stored before the signal goes out, since a directly connected view could answer from within
    // it. There is one slot: a second question replaces the first, and the next answer applies to
    // the newer one.
    m_pending = kind;
    m_pendingTodo = todo;
    QString text;
    switch (kind) {
    case Pending::FinishThenView:
        text = AppStrings::doneReadonly();
        break;
    case Pending::Clear:
        text = AppStrings::clearDeleted();
        break;
    case Pending::Finish:
        text = AppStrings::confirmMarkDone();
        break;
    case Pending::Delete:
        text = AppStrings::confirmDeleteTodo();
        break;
    case Pending::None:
        return;
    }
    emit confirmRequested(TeamTodoNames::truncate15(todo.content), text);
}

void TeamTodoTodoPageState::answerConfirm(bool ok)
{
    // Both slots are emptied before anything is spawned, also on Cancel, so one question starts at
    // most one action and a stray second answer finds nothing.
    const Pending kind = std::exchange(m_pending, Pending::None);
    const std::optional<TTDTodo> todo = std::exchange(m_pendingTodo, std::nullopt);
    if (!ok || !todo)
        return;
    switch (kind) {
    case Pending::FinishThenView:
        spawn(editTodo(todo), QStringLiteral("[TeamTodo] view todo"));
        break;
    case Pending::Clear:
        spawn(runClear(*todo), QStringLiteral("[TeamTodo] clear todo"));
        break;
    case Pending::Finish:
        spawn(runFinish(*todo), QStringLiteral("[TeamTodo] finish todo"));
        break;
    case Pending::Delete:
        spawn(runDelete(*todo), QStringLiteral("[TeamTodo] delete todo"));
        break;
    case Pending::None:
        break;
    }
}

// --- item menu

void TeamTodoTodoPageState::openMenu(int row)
{
    const std::optional<TTDTodo> todo = todoAt(row);
    if (!todo)
        return;
    m_menuTodo = todo;
    emit menuReady(todoMore(*todo));
}

void TeamTodoTodoPageState::chooseMenu(const QString& key)
{
    const std::optional<TTDTodo> todo = std::exchange(m_menuTodo, std::nullopt);
    if (!todo)
        return;
    if (key == u"info") {
        emit alertRequested(TeamTodoNames::truncate15(todo->content),
                            AppStrings::stateColon(stateLabel(todo->state)) + QLatin1Char('\n') +
                                AppStrings::creatorColon(m_names.nicknameOf(todo->createUser)) + QLatin1Char('\n') +
                                AppStrings::lastEditorColon(m_names.nicknameOf(todo->editUser)));
    } else if (key == u"finish") {
        if (todo->todoId == 0)
            emit toastRequested(AppStrings::dataNotSynced());
        else
            askConfirm(Pending::Finish, *todo);
    } else if (key == u"del") {
        askConfirm(Pending::Delete, *todo);
    } else if (key == u"clear") {
        askConfirm(Pending::Clear, *todo);
    }
}

// Reached from answerConfirm after the user agreed; it asks nothing itself. Without a controller
// it ends silently, as the delete and clear steps do.
QCoro::Task<> TeamTodoTodoPageState::runFinish(TTDTodo todo)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<> change = c->finishTodo(m_teamId, todo);
    co_await changeWithToast(this, std::move(change));
}

QCoro::Task<> TeamTodoTodoPageState::runDelete(TTDTodo todo)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<> change = c->deleteTodo(m_teamId, todo);
    co_await changeWithToast(this, std::move(change));
}

QCoro::Task<> TeamTodoTodoPageState::runClear(TTDTodo todo)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<> change = c->clearTodo(m_teamId, todo);
    co_await changeWithToast(this, std::move(change));
}

// --- search

void TeamTodoTodoPageState::search(const QString& text)
{
    if (text.isEmpty()) {
        emit toastRequested(AppStrings::contentNotEmpty());
        return;
    }
    const int hit = searchHit(todos(), text);
    if (hit < 0)
        emit toastRequested(AppStrings::noMatch());
    else
        emit scrollToRequested(hit);
}
