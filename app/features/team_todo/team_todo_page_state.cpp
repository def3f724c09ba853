/*
 * Drives the team list page: the controller's teams become rows and header texts, and the member's
 * taps become dialogs and server changes. The services must be filled before start(), which hooks
 * the rows to the controller and loads teams, contacts and nicknames. A question runs in two
 * halves: one method stores its kind and team and emits a request, then answerPrompt,
 * answerConfirm or answerShare takes the stored question and spawns the change. After a wait,
 * guarded throws OwnerGone if this object is gone, which ends the coroutine before it touches a
 * member.
 */
#include "features/team_todo/team_todo_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/team_todo/team_todo_change.h"
#include "features/team_todo/models/ttd_time.h"
#include "features/team_todo/team_todo_controller.h"

#include <QDebug>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString kAssets = QStringLiteral("qrc:/qt/qml/Marlowfen/assets/ui/");

QVariantMap entry(const QString& key, const QString& text) { return {{"key", key}, {"text", text}}; }

} // namespace

// Leaves the service slots empty until classBegin; up to then controller() is null and the getters
// describe an empty list.
TeamTodoPageState::TeamTodoPageState(QObject* parent)
    : QObject(parent)
    , m_rows(this)
{
}

TeamTodoPageState::TeamTodoPageState(TeamTodoPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_rows(this)
{
}

// QML calls this before it assigns the properties, so the services are in place before any setter
// or start() needs them.
void TeamTodoPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).teamTodo; }

// Asks the slot at each call instead of keeping the pointer, because the controller can change or
// go away. Null is a normal result that callers have to handle.
TeamTodoController* TeamTodoPageState::controller() const
{
    return m_services.controller ? m_services.controller() : nullptr;
}

// Returns a copy, so a dialog or coroutine keeps its team even when the list is reloaded
// meanwhile. A row outside the list, such as a tap arriving after the list shrank, gives nothing.
std::optional<TTDTeam> TeamTodoPageState::teamAt(int row) const
{
    const TeamTodoController* c = controller();
    if (!c || row < 0 || row >= c->teams().size())
        return std::nullopt;
    return c->teams().at(row);
}

QString TeamTodoPageState::countText() const
{
    const TeamTodoController* c = controller();
    const qsizetype count = c ? c->teams().size() : 0;
    // Three teams give "[ 3 ]"; none gives an empty text rather than "[ 0 ]".
    return count > 0 ? QStringLiteral("[ %1 ]").arg(count) : QString();
}

bool TeamTodoPageState::offline() const
{
    const TeamTodoController* c = controller();
    return c && c->usingCache();
}

bool TeamTodoPageState::showEmpty() const
{
    const TeamTodoController* c = controller();
    return !c || c->teams().isEmpty();
}

QString TeamTodoPageState::emptyText() const
{
    const TeamTodoController* c = controller();
    // A load error takes precedence over both hints, since an empty list after a failure does not
    // mean there are no teams.
    const std::optional<QString> error = c ? c->error() : std::nullopt;
    if (error)
        return *error;
    // The hint names the add button, which shows only with the right permission.
    return m_addAllowed ? AppStrings::noTeamAdd() : AppStrings::noContent();
}

void TeamTodoPageState::setAddAllowed(bool allowed)
{
    if (m_addAllowed == allowed)
        return;
    m_addAllowed = allowed;
    // emptyText depends on the permission, so the list texts have to be read again.
    emit listChanged();
}

TeamRowLook TeamTodoPageState::teamInfo(const TTDTeam& team, const TeamTodoController& controller,
                                        const TeamTodoNames& names)
{
    TeamRowLook look;
    look.icon =
        kAssets + (team.isShared() ? QStringLiteral("folder_team_icon.png") : QStringLiteral("folder_person_icon.png"));
    if (team.state == 3) {
        look.nameColor = QStringLiteral("red");
        look.subtitle = names.nicknameOf(team.editUser) + QLatin1Char(' ') + formatTtdTime(team.editTime) +
                        QStringLiteral("  ") + AppStrings::clear();
        return look;
    }
    const QList<TTDTodo> todos = controller.todosOf(team.teamId);
    if (controller.hasLoadedTodos(team.teamId) && !todos.isEmpty()) {
        qint64 latest = 0;
        // The list is not assumed to be sorted: edit times 100, 300 and 200 give 300. The name
        // beside that time is the team's own last editor.
        for (const TTDTodo& todo : todos)
            latest = std::max(latest, todo.editTime);
        look.nameColor = controller.todoNotRead(team.teamId) ? QStringLiteral("red") : QStringLiteral("black");
        look.subtitle = AppStrings::updateBy(names.nicknameOf(team.editUser), formatTtdTime(latest));
        return look;
    }
    look.nameColor = QStringLiteral("grey");
    look.subtitle = AppStrings::noTodo();
    return look;
}

// Builds the new "," list from the ticked names, then the names already shared that the dialog did
// not offer, then the creator. With creator a, shared "b,x,a", offered b and c and only c ticked,
// the result is "c,x,a": b is taken off, x stays.
QString TeamTodoPageState::newShareUser(const TTDTeam& team, const QStringList& offered, const QStringList& ticked)
{
    QStringList out;
    for (const QString& name : offered) {
        if (ticked.contains(name) && name != team.createUser && !out.contains(name))
            out << name;
    }
    // A shared user missing from the local member records could not be unticked in the dialog, so
    // dropping the name here would end that share without the member asking for it.
    for (const QString& name : TeamTodoNames::pieces(team.shareUser)) {
        if (!offered.contains(name) && name != team.createUser && !out.contains(name))
            out << name;
    }
    // The creator is skipped in both loops and added once here, so the name stands last and is
    // never doubled.
    if (!team.createUser.isEmpty())
        out << team.createUser;
    return out.join(QLatin1Char(','));
}

// Same merge as newShareUser without a creator: shared "g1,g9", offered g1 and g2 with g2 ticked
// gives "g2,g9". With nothing ticked and nothing kept the result is empty.
QString TeamTodoPageState::newShareGroup(const TTDTeam& team, const QStringList& offered, const QStringList& ticked)
{
    QStringList out;
    for (const QString& name : offered) {
        if (ticked.contains(name) && !out.contains(name))
            out << name;
    }
    for (const QString& name : TeamTodoNames::pieces(team.shareGroup)) {
        if (!offered.contains(name) && !out.contains(name))
            out << name;
    }
    return out.join(QLatin1Char(','));
}

// --- start and loading

void TeamTodoPageState::start()
{
    // A second call would connect the signals again, and each change would then be handled twice.
    if (m_started)
        return;
    m_started = true;
    m_names = TeamTodoNames(m_services.cachedNickname);
    // m_names is read when a row is drawn, not captured here, so a redraw after friends or members
    // arrive is enough to show their nicknames.
    m_rows.setLook([this](const TTDTeam& team) {
        const TeamTodoController* c = controller();
        return c ? teamInfo(team, *c, m_names) : TeamRowLook{};
    });
    if (TeamTodoController* c = controller()) {
        m_rows.setController(c);
        connect(c, &TeamTodoController::changed, this, [this] {
            sync();
            loadMissing();
        });
        connect(c, &TeamTodoController::syncNotices, this, &TeamTodoPageState::toastRequested);
    }
    sync();
    spawn(runStart(), QStringLiteral("[TTD] start"));
}

void TeamTodoPageState::sync() { emit listChanged(); }

void TeamTodoPageState::loadMissing()
{
    TeamTodoController* c = controller();
    if (!c)
        return;
    // Once each: a team shared later gets its todos and its members' names too, and a failing fetch is not
    // retried on every change.
    QList<TTDTeam> later;
    for (const TTDTeam& team : c->teams()) {
        if (!c->hasFetchedTodos(team.teamId) && !m_askedTodos.contains(team.teamId)) {
            // Marked before the request, so that a change signal raised while requesting finds the
            // team already asked for and does not ask again.
            m_askedTodos.insert(team.teamId);
            later << team;
            c->requestTodos(team.teamId);
        }
    }
    if (!later.isEmpty())
        spawn(preloadUsers(later), QStringLiteral("[TTD] users"));
}

QCoro::Task<> TeamTodoPageState::runStart()
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    // Teams are present or on their way already, so no second load is started; only what is
    // missing around them is fetched.
    if (!c->teams().isEmpty() || c->loading()) {
        loadMissing();
        spawn(loadContacts(), QStringLiteral("[TTD] contacts"));
        spawn(preloadUsers(c->teams()), QStringLiteral("[TTD] users"));
        co_return;
    }
    // Started first: it restores the cached teams before its first wait, and the nicknames are asked for those.
    QCoro::Task<> teams = c->loadTeams();
    spawn(loadContacts(), QStringLiteral("[TTD] contacts"));
    spawn(preloadUsers(c->teams()), QStringLiteral("[TTD] users"));
    // Contacts and names run alongside this wait. Teams that only the server knew are in the list
    // once it ends, and loadMissing then picks them up.
    co_await guarded(this, std::move(teams));
    loadMissing();
}

QCoro::Task<> TeamTodoPageState::loadContacts()
{
    // Read once, so friends and rooms belong to the same member even if the sign-in changes
    // between the two reads.
    const QString owner = AppPrefs::username();
    try {
        QList<Friend> friends = co_await guarded(this, m_services.friends(owner));
        QList<Room> rooms = co_await guarded(this, m_services.groupRooms(owner));
        QList<User> users = co_await guarded(this, m_services.users());
        // Stored only after all three reads have succeeded: a failure in any of them leaves the
        // previous friends, rooms and users together as they were.
        m_names.setFriends(std::move(friends));
        m_rooms = std::move(rooms);
        m_users = std::move(users);
        m_rows.redraw();
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        qDebug().noquote() << QStringLiteral("[TTD] loadContacts error: ") + errorText(std::current_exception());
    }
}

QCoro::Task<> TeamTodoPageState::preloadUsers(QList<TTDTeam> teams)
{
    QStringList names;
    for (const TTDTeam& team : teams)
        names << team.editUser << team.createUser << team.shareUser.split(QLatin1Char(','));
    const bool asked = co_await TeamTodoNames::preloadUsers(this, std::move(names), m_services.userOf);
    // Without a name asked for, nothing new can be shown; with the owner gone, m_rows no longer
    // exists. Both cases return false.
    if (asked)
        m_rows.redraw();
}

void TeamTodoPageState::refreshAll() { spawn(runRefreshAll(), QStringLiteral("[TTD] refresh")); }

QCoro::Task<> TeamTodoPageState::runRefreshAll()
{
    if (TeamTodoController* c = controller()) {
        co_await guarded(this, c->loadTeams());
        for (const TTDTeam& team : c->teams())
            co_await guarded(this, c->loadTodos(team.teamId));
    }
    emit refreshEnded();
}

// --- rows

void TeamTodoPageState::tapRow(int row)
{
    const std::optional<TTDTeam> team = teamAt(row);
    if (!team)
        return;
    if (team->state == 3) {
        askConfirm(Pending::Clear, *team);
        return;
    }
    // A team with id 0 and flag 1 gets only a notice, as the server has no id to open it by. The
    // test stands after state 3, so such a team can still be cleared.
    if (team->teamId == 0 && team->flag == 1) {
        emit alertRequested(TeamTodoNames::truncate15(team->teamName), AppStrings::localTeamNotSynced());
        return;
    }
    // The server hears that the member opened the team; a failure is not shown.
    const auto open = [](TeamTodoController* c, qint64 teamId) -> QCoro::Task<> {
        // The lambda captures nothing on purpose: the coroutine keeps its own copies of the
        // parameters, whereas captures would vanish with the lambda object when tapRow returns.
        try {
            co_await c->openTeam(teamId);
        } catch (...) {
        }
    };
    spawn(open(controller(), team->teamId), QStringLiteral("[TTD] open team"));
    // Sent without waiting for openTeam, so a slow server does not hold up the page. The page gets
    // the team as it was at the tap.
    emit todoPageRequested(team->teamId, QVariant::fromValue(*team));
}

void TeamTodoPageState::todoPageClosed() { refreshAll(); }

void TeamTodoPageState::setEditMode(bool on)
{
    if (m_editMode == on)
        return;
    m_editMode = on;
    emit editModeChanged();
}

void TeamTodoPageState::longPressRow(int row)
{
    const std::optional<TTDTeam> team = teamAt(row);
    if (!team)
        return;
    // Remembered for deleteFromEdit, which has no row of its own. Leaving edit mode keeps it; the
    // next long press replaces it.
    m_longPressed = team;
    setEditMode(true);
}

void TeamTodoPageState::cancelEdit() { setEditMode(false); }

void TeamTodoPageState::deleteFromEdit()
{
    setEditMode(false);
    spawn(runDeleteFromEdit(), QStringLiteral("[TTD] edit delete"));
}

QCoro::Task<> TeamTodoPageState::runDeleteFromEdit()
{
    if (!m_longPressed || !m_services.checkTeamTodo)
        co_return;
    // Copied before the wait, because another long press during the permission check may replace
    // m_longPressed. The question must name the team the check was started for.
    const TTDTeam team = *m_longPressed;
    const bool allowed = co_await guarded(this, m_services.checkTeamTodo(QStringLiteral("TTDDeleteTeam")));
    if (allowed)
        askConfirm(Pending::Delete, team);
}

// --- dialogs

void TeamTodoPageState::ask(Pending kind, const TTDTeam& team)
{
    // There is room for one open question: a new one replaces the old, and an answer applies to
    // whatever was stored last.
    m_pending = kind;
    m_pendingTeam = team;
}

void TeamTodoPageState::askConfirm(Pending kind, const TTDTeam& team)
{
    ask(kind, team);
    const QString text = kind == Pending::Clear ? AppStrings::clearDeleted() : AppStrings::confirmDeleteTeam();
    emit confirmRequested(TeamTodoNames::truncate15(team.teamName), text);
}

void TeamTodoPageState::addTeam()
{
    // The team stays empty as there is none yet; answerPrompt looks only at the kind when adding.
    ask(Pending::Add, {});
    emit promptRequested(AppStrings::addTeam(), AppStrings::teamName(), QString());
}

void TeamTodoPageState::answerPrompt(bool ok, const QString& text)
{
    // Taken out before anything is checked, so cancelling also ends the question and a second
    // answer finds None and does nothing.
    const Pending kind = std::exchange(m_pending, Pending::None);
    const std::optional<TTDTeam> team = std::exchange(m_pendingTeam, std::nullopt);
    if (!ok || (kind != Pending::Add && kind != Pending::Rename))
        return;
    // Blank text ends the question with a notice; the prompt has to be opened again. Otherwise the
    // text is sent trimmed, so "  Shop " becomes "Shop".
    if (text.trimmed().isEmpty()) {
        emit toastRequested(AppStrings::contentNotEmpty());
        return;
    }
    if (kind == Pending::Add)
        spawn(runAddTeam(text.trimmed()), QStringLiteral("[TTD] add team"));
    else if (team)
        spawn(runRename(*team, text.trimmed()), QStringLiteral("[TTD] rename team"));
}

void TeamTodoPageState::answerConfirm(bool ok)
{
    const Pending kind = std::exchange(m_pending, Pending::None);
    const std::optional<TTDTeam> team = std::exchange(m_pendingTeam, std::nullopt);
    // A confirmation needs its team: with none stored, as after an answer already given, nothing
    // is changed.
    if (!ok || !team)
        return;
    if (kind == Pending::Clear)
        spawn(runClear(*team), QStringLiteral("[TTD] clear team"));
    else if (kind == Pending::Delete)
        spawn(runDelete(*team), QStringLiteral("[TTD] delete team"));
}

void TeamTodoPageState::answerShare(bool ok, const QVariantList& ticks)
{
    const Pending kind = std::exchange(m_pending, Pending::None);
    const std::optional<TTDTeam> team = std::exchange(m_pendingTeam, std::nullopt);
    const QStringList offered = std::exchange(m_offered, {});
    if (!ok || !team)
        return;
    QStringList ticked;
    // Ticks match the offered names by position, and the shorter list ends the loop. With a, b, c
    // offered and ticks true, false, only a is ticked; b and c count as unticked and lose their
    // share.
    for (qsizetype i = 0; i < offered.size() && i < ticks.size(); ++i) {
        if (ticks.at(i).toBool())
            ticked << offered.at(i);
    }
    if (kind == Pending::ShareUsers)
        spawn(runShareUsers(*team, newShareUser(*team, offered, ticked)), QStringLiteral("[TTD] share users"));
    else if (kind == Pending::ShareGroups)
        spawn(runShareGroups(*team, newShareGroup(*team, offered, ticked)), QStringLiteral("[TTD] share groups"));
}

// --- changes: each waits for the server; a failure shows the save-failed toast

QCoro::Task<> TeamTodoPageState::runAddTeam(QString text)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<TTDTeam> change = c->addTeam(text);
    co_await changeWithToast(this, std::move(change));
}

// Team and text are taken by value, because the answer method that spawned this has returned long
// before the server replies and its locals are gone.
QCoro::Task<> TeamTodoPageState::runRename(TTDTeam team, QString text)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<> change = c->renameTeam(team, text);
    co_await changeWithToast(this, std::move(change));
}

QCoro::Task<> TeamTodoPageState::runClear(TTDTeam team)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<> change = c->clearTeam(team);
    co_await changeWithToast(this, std::move(change));
}

QCoro::Task<> TeamTodoPageState::runDelete(TTDTeam team)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<> change = c->deleteTeam(team);
    co_await changeWithToast(this, std::move(change));
}

QCoro::Task<> TeamTodoPageState::runShareUsers(TTDTeam team, QString shareUser)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<> change = c->shareTeamUsers(team, shareUser);
    co_await changeWithToast(this, std::move(change));
}

QCoro::Task<> TeamTodoPageState::runShareGroups(TTDTeam team, QString shareGroup)
{
    TeamTodoController* c = controller();
    if (!c)
        co_return;
    QCoro::Task<> change = c->shareTeamGroups(team, shareGroup);
    co_await changeWithToast(this, std::move(change));
}

// --- team menu

QCoro::Task<QVariantList> TeamTodoPageState::teamMore(TTDTeam team)
{
    // The info entry needs no permission, so the menu is never empty. For state 3 only clearing
    // joins it, and no permission is asked for.
    QVariantList entries{entry(QStringLiteral("info"), AppStrings::info())};
    if (team.state == 3) {
        entries << entry(QStringLiteral("clear"), AppStrings::clear());
        co_return entries;
    }
    const struct {
        const char* key;
        const char* permission;
        QString text;
    } checked[] = {{"rename", "TTDRenameTeam", AppStrings::rename()},
                   {"del", "TTDDeleteTeam", AppStrings::delete_()},
                   {"share_user", "TTDShareUser", AppStrings::shareUser()},
                   {"share_group", "TTDShareGroup", AppStrings::shareGroup()}};
    // Checks run one after another, so the entries keep the order of the table whatever each check
    // takes. If only rename and share_group are allowed, the menu is info, rename, share_group.
    for (const auto& c : checked) {
        // Without a permission service nothing counts as allowed, and the menu stays at info.
        if (!m_services.checkTeamTodo)
            break;
        bool allowed = false;
        try {
            QCoro::Task<bool> check = m_services.checkTeamTodo(QString::fromLatin1(c.permission));
            allowed = co_await guarded(this, std::move(check));
        } catch (const OwnerGone&) {
            // Passed on, unlike other errors: the page is gone, and the next round would read
            // m_services from it.
            throw;
        } catch (...) {
            qDebug().noquote() << QStringLiteral("[TTD] permission check error: ") +
                                      errorText(std::current_exception());
        }
        // A check that failed leaves allowed at false, so an error hides its entry without
        // spoiling the others.
        if (allowed)
            entries << entry(QString::fromLatin1(c.key), c.text);
    }
    co_return entries;
}

void TeamTodoPageState::openMenu(int row)
{
    if (const std::optional<TTDTeam> team = teamAt(row))
        spawn(runOpenMenu(*team), QStringLiteral("[TTD] team menu"));
}

QCoro::Task<> TeamTodoPageState::runOpenMenu(TTDTeam team)
{
    const QVariantList entries = co_await teamMore(team);
    // Set only when the entries are ready, just before the menu appears, so the choice applies to
    // the menu on screen even if two were being prepared.
    m_menuTeam = team;
    emit menuReady(entries);
}

void TeamTodoPageState::chooseMenu(const QString& key)
{
    // Taking the team out makes a menu good for one choice; a repeated one is ignored.
    if (const std::optional<TTDTeam> team = std::exchange(m_menuTeam, std::nullopt))
        onMoreAction(*team, key);
}

void TeamTodoPageState::onMoreAction(const TTDTeam& team, const QString& key)
{
    if (key == u"info") {
        emit alertRequested(team.teamName, AppStrings::creatorColon(m_names.nicknameOf(team.createUser)) +
                                               QLatin1Char('\n') + AppStrings::shareUserLabel() +
                                               shareUserNames(team.shareUser) + QLatin1Char('\n') +
                                               AppStrings::shareGroupLabel() + shareGroupNames(team.shareGroup));
    } else if (key == u"clear") {
        askConfirm(Pending::Clear, team);
    } else if (key == u"del") {
        // Clearing and deleting stand before the id test below, so they also work for a team with
        // id 0. Renaming and sharing stop there with a notice.
        askConfirm(Pending::Delete, team);
    } else if (team.teamId == 0 && (key == u"rename" || key == u"share_user" || key == u"share_group")) {
        emit toastRequested(AppStrings::dataNotSynced());
    } else if (key == u"rename") {
        ask(Pending::Rename, team);
        emit promptRequested(AppStrings::rename(), AppStrings::teamName(), team.teamName);
    } else if (key == u"share_user") {
        showShareUsers(team);
    } else if (key == u"share_group") {
        showShareGroups(team);
    }
}

QString TeamTodoPageState::shareUserNames(const QString& text) const
{
    QStringList out;
    for (const QString& piece : TeamTodoNames::pieces(text))
        out << m_names.nicknameOf(piece);
    return out.join(QLatin1Char(','));
}

QString TeamTodoPageState::shareGroupNames(const QString& text) const
{
    QStringList out;
    for (const QString& piece : TeamTodoNames::pieces(text)) {
        // Starts as the stored room name and stays so when no loaded room matches or the matching
        // one has no nickname, so a group is never left out of the text.
        QString name = piece;
        for (const Room& room : m_rooms) {
            if (room.roomName == piece) {
                if (!room.nickname.isEmpty())
                    name = room.nickname;
                break;
            }
        }
        out << name;
    }
    return out.join(QLatin1Char(','));
}

QList<User> TeamTodoPageState::shareCandidates(const TTDTeam& team) const
{
    QList<User> out;
    for (const User& user : m_users) {
        // The creator is not offered, since unticking would have no effect: newShareUser adds that
        // name in any case.
        if (user.username != team.createUser)
            out << user;
    }
    return out;
}

void TeamTodoPageState::showShareUsers(const TTDTeam& team)
{
    const QList<User> candidates = shareCandidates(team);
    if (candidates.isEmpty()) {
        emit toastRequested(AppStrings::noUsersToShare());
        return;
    }
    const QStringList shared = TeamTodoNames::pieces(team.shareUser);
    QVariantList entries;
    // Filled in step with the entries, because the dialog returns only ticks by position. Keeping
    // the names here also holds the answer to what was shown if m_users is reloaded while the
    // dialog is open.
    m_offered.clear();
    for (const User& user : candidates) {
        m_offered << user.username;
        entries << QVariantMap{{"label", user.nickname.isEmpty() ? user.username : user.nickname},
                               {"ticked", shared.contains(user.username)}};
    }
    ask(Pending::ShareUsers, team);
    emit shareRequested(AppStrings::shareUser(), entries);
}

void TeamTodoPageState::showShareGroups(const TTDTeam& team)
{
    // Also the case while loadContacts has not finished or has failed, as the rooms come only from
    // there.
    if (m_rooms.isEmpty()) {
        emit toastRequested(AppStrings::noGroupsToShare());
        return;
    }
    const QStringList shared = TeamTodoNames::pieces(team.shareGroup);
    QVariantList entries;
    m_offered.clear();
    for (const Room& room : m_rooms) {
        m_offered << room.roomName;
        // The label is for reading only; the share list is built from room names, so two rooms
        // with the same nickname remain distinct.
        entries << QVariantMap{{"label", room.nickname.isEmpty() ? room.roomName : room.nickname},
                               {"ticked", shared.contains(room.roomName)}};
    }
    ask(Pending::ShareGroups, team);
    emit shareRequested(AppStrings::shareGroup(), entries);
}
