#include "features/team_todo/team_todo_controller.h"

#include "core/storage/app_prefs.h"
#include "core/utils/abo_sort.h"
#include "core/utils/async.h"
#include "features/login/account_logout.h"
#include "features/team_todo/team_todo_api.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"

#include <QDebug>

#include <algorithm>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

const QString kTeamsCache = QStringLiteral("team_todo_teams");

// Each team has its own cache entry: team 42 uses "team_todo_todos_42".
QString todosCacheName(qint64 teamId) { return QStringLiteral("team_todo_todos_") + QString::number(teamId); }

// The records of a cache entry; nothing when it is missing, empty, not a JSON array, holds a record that does not
// read, or gives no record.
template <typename Record>
std::optional<QList<Record>> cachedRecords(const QString& name)
{
    const std::optional<QString> text = AppPrefs::getCachedJson(name);
    if (!text || text->isEmpty())
        return std::nullopt;
    // Exceptions are off for the parse, so broken text arrives as a discarded value; the try below
    // covers just the reading of records.
    const json value = json::parse(text->toStdString(), nullptr, false);
    if (value.is_discarded() || !value.is_array())
        return std::nullopt;
    QList<Record> records;
    try {
        for (const json& element : value) {
            // Elements that are no objects are skipped, but an object with a bad text field throws
            // and voids the whole entry.
            if (element.is_object())
                records.push_back(Record::fromJson(element));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // An empty list counts as no cache, so the callers treat it as nothing to show.
    if (records.isEmpty())
        return std::nullopt;
    return records;
}

// Writes a cache entry; a failed write only costs the offline copy.
template <typename Record>
QCoro::Task<> writeCache(QString name, QList<Record> records)
{
    // Starts as an array so that an empty list is stored as "[]" and replaces older records,
    // instead of becoming null.
    json array = json::array();
    for (const Record& r : records)
        array.push_back(r.toJson());
    // dump is inside the try as well, since it throws on text that is not valid UTF-8.
    try {
        co_await AppPrefs::setCachedJson(name, QString::fromStdString(array.dump()));
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[TeamTodo] cache write failed: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

TeamTodoController::TeamTodoController(QObject* parent)
    : TeamTodoController(TeamTodoControllerDeps::forApp(&XmppServiceFactory::shared()), parent)
{
}

TeamTodoController::TeamTodoController(TeamTodoControllerDeps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    Q_ASSERT(m_deps.service && m_deps.avatars);
    // The connection is kept so that dispose can end the pushes before the object itself is
    // destroyed.
    m_pushSubscription =
        connect(m_deps.service, &XmppService::pushEvents, this, [this](const XmppPushEvent& e) { onPush(e); });
    AccountLogout::instance().addStopHook(this, [this]() -> QCoro::Task<> {
        m_leaving = true;
        dropAll();
        co_return;
    });
    // Between the stop and the cleared account the old member is still named; pushes then are the old account's.
    connect(&AccountLogout::instance(), &AccountLogout::loggedOut, this, [this] { m_leaving = false; });
}

TeamTodoController::~TeamTodoController() { dispose(); }

// May run more than once, since the destructor calls it again after an explicit call; cutting an
// already empty connection does nothing.
void TeamTodoController::dispose()
{
    QObject::disconnect(m_pushSubscription);
    m_pushSubscription = {};
    m_disposed = true;
}

void TeamTodoController::notify() { emit changed(); }

void TeamTodoController::dropAll()
{
    // The session number rises before the lists are emptied, so work begun earlier belongs to an
    // older session than the state that follows.
    ++m_session;
    m_teams.clear();
    m_loading = false;
    m_error.reset();
    m_usingCache = false;
    m_todos.clear();
    notify();
}

// --- state queries

const TeamTodoController::TodoState* TeamTodoController::todoState(qint64 teamId) const
{
    // Uses find rather than the index operator, so that asking about an unknown team adds no
    // entry. The pointer leads into m_todos and must not be kept while the map may change.
    const auto it = m_todos.find(teamId);
    return it == m_todos.end() ? nullptr : &it->second;
}

QList<TTDTodo> TeamTodoController::todosOf(qint64 teamId) const
{
    // Unknown, not loaded and truly empty all come back as an empty list; hasLoadedTodos tells
    // them apart.
    const TodoState* state = todoState(teamId);
    return state && state->todos ? *state->todos : QList<TTDTodo>();
}

bool TeamTodoController::hasLoadedTodos(qint64 teamId) const
{
    const TodoState* state = todoState(teamId);
    return state && state->todos.has_value();
}

bool TeamTodoController::hasFetchedTodos(qint64 teamId) const
{
    const TodoState* state = todoState(teamId);
    return state && state->todos.has_value() && state->fetched;
}

bool TeamTodoController::todoNotRead(qint64 teamId) const
{
    const QList<TTDTodo> todos = todosOf(teamId);
    return std::any_of(todos.begin(), todos.end(), [](const TTDTodo& t) { return t.read != 1; });
}

bool TeamTodoController::todosLoadingOf(qint64 teamId) const
{
    const TodoState* state = todoState(teamId);
    return state && state->loading;
}

bool TeamTodoController::todosUsingCacheOf(qint64 teamId) const
{
    const TodoState* state = todoState(teamId);
    return state && state->usingCache;
}

std::optional<QString> TeamTodoController::todosErrorOf(qint64 teamId) const
{
    const TodoState* state = todoState(teamId);
    return state ? state->error : std::nullopt;
}

// --- order

void TeamTodoController::sortTeams(QList<TTDTeam>& teams)
{
    // Compares by character code, so "Zoo" stands before "alpha"; teams with equal names keep
    // their order.
    std::stable_sort(teams.begin(), teams.end(), [](const TTDTeam& a, const TTDTeam& b) {
        return QString::compare(a.teamName, b.teamName, Qt::CaseSensitive) < 0;
    });
}

QList<TTDTodo> TeamTodoController::sortTodos(const QList<TTDTodo>& todos)
{
    struct Entry {
        int group;
        QString key;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(todos.size()));
    for (qsizetype i = 0; i < todos.size(); ++i)
        entries.push_back({aboContentGroup(todos[i].content), todos[i].content.trimmed().toLower(), i});
    // Orders by content group, then by the trimmed lower-case text, then by the exact content.
    // Within one group "b", "A", "a" have the keys "b", "a", "a"; the tie is settled by character
    // code, giving "A", "a", "b".
    std::stable_sort(entries.begin(), entries.end(), [&todos](const Entry& a, const Entry& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (const int byKey = QString::compare(a.key, b.key, Qt::CaseSensitive); byKey != 0)
            return byKey < 0;
        return QString::compare(todos[a.index].content, todos[b.index].content, Qt::CaseSensitive) < 0;
    });
    QList<TTDTodo> sorted;
    sorted.reserve(todos.size());
    for (const Entry& e : entries)
        sorted.push_back(todos[e.index]);
    return sorted;
}

// --- loading

bool TeamTodoController::restoreTeams()
{
    // Teams already in memory win over the cache, so a reload does not put older records in their
    // place.
    if (!m_teams.isEmpty())
        return true;
    std::optional<QList<TTDTeam>> cached = cachedRecords<TTDTeam>(kTeamsCache);
    if (!cached)
        return false;
    sortTeams(*cached);
    m_teams = *cached;
    return true;
}

QCoro::Task<> TeamTodoController::loadTeams()
{
    m_error.reset();
    const bool restored = restoreTeams();
    m_usingCache = false;
    // Loading is reported only while there is nothing to show; a reload over visible teams stays
    // quiet.
    m_loading = !restored;
    notify();
    try {
        QList<TTDTeam> fetched = co_await inSession(TeamTodoApi::instance().getAllTeams(AppPrefs::username()));
        sortTeams(fetched);
        m_teams = fetched;
        m_usingCache = false;
        m_loading = false;
        notify();
        // The list is shown before it is written, so the page does not wait for storage.
        // writeCache handles its own standard exceptions, so such a write error does not turn a
        // good load into a failed one.
        co_await inSession(writeCache(kTeamsCache, fetched));
    } catch (const OwnerGone&) {
        // Leaves without touching any member, because the state this load was meant for is no
        // longer there.
        co_return;
    } catch (...) {
        const QString text = ::errorText(std::current_exception());
        m_loading = false;
        // This also succeeds for teams still in memory, so they are marked as cached data too. The
        // error text is kept only when there is nothing to show.
        if (restoreTeams()) {
            m_usingCache = true;
            m_error.reset();
        } else {
            m_error = text;
        }
        notify();
    }
}

void TeamTodoController::requestTeams() { spawn(loadTeams(), QStringLiteral("[TeamTodo] load teams")); }

bool TeamTodoController::restoreTodos(qint64 teamId)
{
    // Creates the team's entry if it has none. An empty list in memory does not count as restored,
    // so the cache is tried for it as well.
    TodoState& state = m_todos[teamId];
    if (state.todos && !state.todos->isEmpty())
        return true;
    const std::optional<QList<TTDTodo>> cached = cachedRecords<TTDTodo>(todosCacheName(teamId));
    if (!cached)
        return false;
    state.todos = sortTodos(*cached);
    state.fetched = true;
    return true;
}

QCoro::Task<> TeamTodoController::loadTodos(qint64 teamId, bool markRead)
{
    // The loading flag stays false while something is shown, so the running fetch has a flag of its own.
    if (m_todos[teamId].fetching)
        co_return;
    const bool restored = restoreTodos(teamId);
    {
        // The reference lives only in this block, so none is carried across the wait below, during
        // which the map may change.
        TodoState& state = m_todos[teamId];
        state.fetching = true;
        state.loading = !restored;
        state.error.reset();
        state.usingCache = restored;
    }
    notify();
    try {
        QList<TTDTodo> fetched = co_await inSession(TeamTodoApi::instance().getTodosForTeamId(teamId));
        if (markRead) {
            for (TTDTodo& todo : fetched)
                todo = todo.copyWith({.read = 1});
        }
        TodoState& state = m_todos[teamId];
        state.todos = sortTodos(fetched);
        state.fetched = true;
        state.fetching = false;
        state.loading = false;
        state.usingCache = false;
        notify();
        // The cache gets the server's order, which is fine because restoreTodos sorts what it
        // reads.
        co_await inSession(writeCache(todosCacheName(teamId), fetched));
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        const QString text = ::errorText(std::current_exception());
        TodoState& state = m_todos[teamId];
        state.fetching = false;
        state.loading = false;
        // The entry already exists, so the lookup inside restoreTodos inserts nothing and the
        // reference above stays valid.
        if (restoreTodos(teamId)) {
            state.usingCache = true;
            state.error.reset();
        } else {
            state.error = text;
        }
        notify();
    }
}

void TeamTodoController::requestTodos(qint64 teamId, bool markRead)
{
    spawn(loadTodos(teamId, markRead), QStringLiteral("[TeamTodo] load todos"));
}

// --- list edits

void TeamTodoController::holdTodos(qint64 teamId, QList<TTDTodo> todos) { m_todos[teamId].todos = std::move(todos); }

void TeamTodoController::dropTodos(qint64 teamId)
{
    const auto it = m_todos.find(teamId);
    if (it == m_todos.end())
        return;
    // Only the list goes; the entry stays, so the fetching mark of a running load survives and a
    // second one is not started beside it.
    it->second.todos.reset();
    it->second.fetched = false;
}

void TeamTodoController::dropAllTodos()
{
    for (auto& [teamId, state] : m_todos) {
        state.todos.reset();
        state.fetched = false;
    }
}

QList<qint64> TeamTodoController::heldTodoTeams() const
{
    QList<qint64> ids;
    for (const auto& [teamId, state] : m_todos) {
        // A held but empty list counts; entries that carry nothing but marks do not.
        if (state.todos)
            ids << teamId;
    }
    return ids;
}

// Puts the new record in the old one's place without sorting, so a renamed team moves to its new
// position only when the teams are next sorted. An id that is not held changes nothing.
void TeamTodoController::replaceTeams(qint64 teamId, const TTDTeam& team)
{
    QList<TTDTeam> teams = m_teams;
    for (TTDTeam& held : teams) {
        if (held.teamId == teamId)
            held = team;
    }
    m_teams = teams;
}

// A known team keeps its place and a new one goes to the end; the list is not sorted here.
void TeamTodoController::upsertTeam(const TTDTeam& team)
{
    QList<TTDTeam> teams = m_teams;
    const auto it =
        std::find_if(teams.begin(), teams.end(), [&](const TTDTeam& held) { return held.teamId == team.teamId; });
    if (it != teams.end())
        *it = team;
    else
        teams.push_back(team);
    m_teams = teams;
}

void TeamTodoController::removeTeam(qint64 teamId)
{
    QList<TTDTeam> teams = m_teams;
    teams.removeIf([teamId](const TTDTeam& held) { return held.teamId == teamId; });
    m_teams = teams;
    dropTodos(teamId);
}

// --- operations

QCoro::Task<TTDTeam> TeamTodoController::addTeam(QString name)
{
    const TTDTeam team = co_await inSession(TeamTodoApi::instance().addTeam(name));
    // The member's own push may have brought the team first: it stands once, first.
    QList<TTDTeam> teams = m_teams;
    // Id 0 means the answer brought no id; matching on it would remove other teams that have none
    // either.
    if (team.teamId != 0)
        teams.removeIf([&](const TTDTeam& held) { return held.teamId == team.teamId; });
    teams.prepend(team);
    m_teams = teams;
    notify();
    co_return team;
}

QCoro::Task<> TeamTodoController::renameTeam(TTDTeam team, QString newName)
{
    TeamTodoApi::TeamEdit edit;
    edit.newName = newName;
    const TTDTeam changed = co_await inSession(TeamTodoApi::instance().editTeam(team, edit));
    // Reached only after the server has accepted the edit; an error goes to the caller and leaves
    // the list as it was.
    replaceTeams(team.teamId, changed);
    notify();
}

QCoro::Task<> TeamTodoController::shareTeamUsers(TTDTeam team, QString shareUser)
{
    TeamTodoApi::TeamEdit edit;
    // This is the full new list, not an addition: "ann,bob" replaces whatever users the team had.
    edit.shareUser = shareUser;
    const TTDTeam changed = co_await inSession(TeamTodoApi::instance().editTeam(team, edit));
    replaceTeams(team.teamId, changed);
    notify();
}

QCoro::Task<> TeamTodoController::shareTeamGroups(TTDTeam team, QString shareGroup)
{
    TeamTodoApi::TeamEdit edit;
    // Replaces all rooms at once; with no users given, editTeam sends it under the code for rooms.
    edit.shareGroup = shareGroup;
    const TTDTeam changed = co_await inSession(TeamTodoApi::instance().editTeam(team, edit));
    replaceTeams(team.teamId, changed);
    notify();
}

// The team stays listed with state 3, so a page can show it as deleted until clearTeam takes it
// out.
QCoro::Task<> TeamTodoController::deleteTeam(TTDTeam team)
{
    co_await inSession(TeamTodoApi::instance().delTeam(team));
    // The list is copied after the wait, so changes that arrived in the meantime are kept.
    QList<TTDTeam> teams = m_teams;
    for (TTDTeam& held : teams) {
        if (held.teamId == team.teamId)
            held = held.copyWith({.state = 3});
    }
    m_teams = teams;
    notify();
}

QCoro::Task<> TeamTodoController::clearTeam(TTDTeam team)
{
    co_await inSession(TeamTodoApi::instance().setTeamReaded(team.teamId));
    // The server hears of it first; if that fails, the team stays on the page and can be cleared
    // again.
    removeTeam(team.teamId);
    notify();
}

QCoro::Task<> TeamTodoController::openTeam(qint64 teamId)
{
    co_await inSession(TeamTodoApi::instance().openTeam(teamId));
    if (!hasLoadedTodos(teamId))
        co_return;
    QList<TTDTodo> todos = todosOf(teamId);
    for (TTDTodo& todo : todos)
        todo = todo.copyWith({.read = 1});
    // No sort is needed, as the order depends on the content alone.
    holdTodos(teamId, todos);
    notify();
}

QCoro::Task<TTDTodo> TeamTodoController::addTodo(qint64 teamId, QString content)
{
    // The record goes to the server unread (read 0); the member's own copy is read, as the member wrote it.
    const TTDTodo added = (co_await inSession(TeamTodoApi::instance().addTodo(teamId, content))).copyWith({.read = 1});
    // A push of the same todo may have come first: it is replaced, not doubled.
    QList<TTDTodo> todos = todosOf(teamId);
    const auto same = std::find_if(todos.begin(), todos.end(), [&](const TTDTodo& held) {
        return added.todoId != 0 && held.todoId == added.todoId;
    });
    if (same != todos.end())
        *same = added;
    else
        todos.push_back(added);
    holdTodos(teamId, sortTodos(todos));
    notify();
    co_return added;
}

QCoro::Task<> TeamTodoController::editTodo(qint64 teamId, TTDTodo todo, QString content)
{
    const TTDTodo changed = (co_await inSession(TeamTodoApi::instance().editTodo(todo, content))).copyWith({.read = 1});
    if (!hasLoadedTodos(teamId))
        co_return;
    QList<TTDTodo> todos = todosOf(teamId);
    for (TTDTodo& held : todos) {
        if (held.todoId == todo.todoId)
            held = changed;
    }
    // Sorted again because the new content may belong in another place.
    holdTodos(teamId, sortTodos(todos));
    notify();
}

QCoro::Task<> TeamTodoController::deleteTodo(qint64 teamId, TTDTodo todo)
{
    co_await inSession(TeamTodoApi::instance().delTodo(todo));
    if (!hasLoadedTodos(teamId))
        co_return;
    QList<TTDTodo> todos = todosOf(teamId);
    for (TTDTodo& held : todos) {
        if (held.todoId == todo.todoId)
            held = held.copyWith({.state = 3});
    }
    holdTodos(teamId, sortTodos(todos));
    notify();
}

QCoro::Task<> TeamTodoController::finishTodo(qint64 teamId, TTDTodo todo)
{
    const TTDTodo finished = (co_await inSession(TeamTodoApi::instance().finishTodo(todo))).copyWith({.read = 1});
    if (!hasLoadedTodos(teamId))
        co_return;
    QList<TTDTodo> todos = todosOf(teamId);
    for (TTDTodo& held : todos) {
        // The whole record is replaced, so the editor and edit time of the finishing show up as
        // well as state 1.
        if (held.todoId == todo.todoId)
            held = finished;
    }
    holdTodos(teamId, sortTodos(todos));
    notify();
}

QCoro::Task<> TeamTodoController::openTodo(qint64 teamId, TTDTodo todo)
{
    co_await inSession(TeamTodoApi::instance().openTodo(todo.todoId));
    if (!hasLoadedTodos(teamId))
        co_return;
    QList<TTDTodo> todos = todosOf(teamId);
    for (TTDTodo& held : todos) {
        if (held.todoId == todo.todoId)
            held = held.copyWith({.read = 1});
    }
    holdTodos(teamId, todos);
    notify();
}

QCoro::Task<> TeamTodoController::clearTodo(qint64 teamId, TTDTodo todo)
{
    co_await inSession(TeamTodoApi::instance().setTodoReaded(todo.todoId));
    if (!hasLoadedTodos(teamId))
        co_return;
    QList<TTDTodo> todos = todosOf(teamId);
    todos.removeIf([&](const TTDTodo& held) { return held.todoId == todo.todoId; });
    holdTodos(teamId, todos);
    notify();
}

// Only tells the server; no held record changes, so no changed signal is sent.
QCoro::Task<> TeamTodoController::closeTodo(TTDTodo todo)
{
    co_await inSession(TeamTodoApi::instance().closeTodo(todo.todoId));
}
