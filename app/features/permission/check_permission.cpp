/*
 * Decides permissions from the locally stored user and permission records, and brings the member's
 * own records up to date. The check methods take the signed-in user from me and the flags from
 * permOf, and let the administrator role pass. refreshSelfPerm fetches through runRefresh, which
 * notes the time and raises the permission version so that listeners check again. The refresh
 * times and the running job sit in one static state without a lock, so calls must stay on one
 * thread.
 */
#include "check_permission.h"

#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"
#include "features/login/self_records_source.h"
#include "features/permission/permission_stores.h"
#include "features/permission/permission_version.h"

#include "core/utils/clock.h"
#include "core/utils/shared_job.h"

#include <QDebug>
#include <QHash>

#include <memory>

namespace {

// Just the value 1 counts as set; 0, 2 and -1 do not.
bool isSet(qint64 value) { return value == 1; }

// Items are compared whole: no trimming, case-sensitive.
QStringList listOf(const QString& text) { return text.isEmpty() ? QStringList() : text.split(QLatin1Char(',')); }

bool isAdministrator(const User& user) { return user.roleid == CheckPermission::kAdministratorRole; }

// Times are kept per member, so a refresh for one account does not hold back the first refresh of
// another.
struct RefreshState {
    QHash<QString, qint64> lastSuccessMs; // per member
    // Later callers await this one rather than a signal: a queued wake-up can outlive the waiter.
    std::shared_ptr<SharedJob<>> inFlight;
};

RefreshState& refreshState()
{
    static RefreshState state;
    return state;
}

// Errors end here as a log line, so those waiting resume normally. A failed run notes no time,
// which leaves the next call free to try at once.
QCoro::Task<> runRefresh(QString username, SelfRecordsSource::Fetch fetch)
{
    try {
        // Held in this frame: a coroutine lambda's captures live in the function object it was called on.
        const SelfRecordsSource::Fetch run = SelfRecordsSource::orServer(std::move(fetch));
        co_await run(username);
        refreshState().lastSuccessMs.insert(username, Clock::instance().nowMs());
        // Comes last, because listeners answer it by reading the records that the fetch has just
        // brought.
        PermissionVersion::instance().raise();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Perm] refresh self perm failed: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

bool CheckPermission::isRoomName(const QString& chatName)
{
    return chatName.contains(QLatin1String("center")) || chatName.contains(QLatin1String("group"));
}

QCoro::Task<User> CheckPermission::me()
{
    const QString username = AppPrefs::username();
    co_await UserDao::instance().open();
    std::optional<User> user = co_await UserDao::instance().getUser(username);
    if (user)
        co_return *user;
    // With no cached row the caller still gets a user that carries the name, so the permission
    // lookup by name can go on.
    User blank;
    blank.username = username;
    co_return blank;
}

QCoro::Task<UserPerm> CheckPermission::permOf(QString username)
{
    co_await UserDao::instance().open();
    UserPerm perm = co_await UserDao::instance().getUserPermByUsername(username);
    co_return perm;
}

QCoro::Task<bool> CheckPermission::checkCanSend(int type)
{
    const User self = co_await me();
    if (isAdministrator(self))
        co_return true;
    const UserPerm perm = co_await permOf(self.username);
    if (type == kTypePictureOrVideo)
        co_return isSet(perm.sendVideo);
    if (type == kTypeLecture)
        co_return isSet(perm.sendLecture);
    co_return false;
}

QCoro::Task<bool> CheckPermission::checkCanSave()
{
    const User self = co_await me();
    if (isAdministrator(self))
        co_return true;
    const UserPerm perm = co_await permOf(self.username);
    co_return isSet(perm.canSave);
}

QCoro::Task<bool> CheckPermission::checkCanChangeABO()
{
    // Both records are read before the role is tested, so a failing permission lookup reaches an
    // administrator too. checkCanSend and checkCanSave answer administrators before that lookup.
    const User self = co_await me();
    const UserPerm perm = co_await permOf(self.username);
    co_return isAdministrator(self) || isSet(perm.canChangeOtherAbo);
}

QCoro::Task<bool> CheckPermission::checkCanChangeServer()
{
    const User self = co_await me();
    const UserPerm perm = co_await permOf(self.username);
    co_return isAdministrator(self) || isSet(perm.canChangeServer);
}

QCoro::Task<bool> CheckPermission::checkCanReadBook()
{
    const User self = co_await me();
    const UserPerm perm = co_await permOf(self.username);
    co_return isAdministrator(self) || isSet(perm.canReadBook);
}

QCoro::Task<bool> CheckPermission::checkTeamTodo(QString action)
{
    const User self = co_await me();
    const UserPerm perm = co_await permOf(self.username);
    co_return isAdministrator(self) || canTeamTodoOf(perm, action, self.roleid);
}

bool CheckPermission::canTeamTodoOf(const UserPerm& perm, const QString& action, qint64 roleId)
{
    if (roleId == kAdministratorRole)
        return true;
    if (action == QLatin1String("TTDAddTeam"))
        return isSet(perm.canAddTtd);
    if (action == QLatin1String("TTDRenameTeam"))
        return isSet(perm.canRenameTtd);
    if (action == QLatin1String("TTDDeleteTeam"))
        return isSet(perm.canDelTtd);
    if (action == QLatin1String("TTDShareUser"))
        return isSet(perm.canShareUserTtd);
    if (action == QLatin1String("TTDShareGroup"))
        return isSet(perm.canShareGroupTtd);
    return false;
}

QCoro::Task<bool> CheckPermission::checkCanChat(QString chatName)
{
    const User self = co_await me();
    if (isAdministrator(self))
        co_return true;
    PermissionStores& stores = PermissionStores::current();
    if (isRoomName(chatName)) {
        const auto room = co_await stores.getRoom(chatName, self.username);
        // The list matters just while chat is closed: with closeChat 1 and canChat "u1,u2", u2 may
        // write and "U2" may not. A room with no local row, or with chat open, lets the member
        // write.
        if (room && isSet(room->closeChat))
            co_return listOf(room->canChat).contains(self.username);
        co_return true;
    }
    const UserPerm mine = co_await permOf(self.username);
    const UserPerm peer = co_await permOf(chatName);
    // The peer's closeAll outranks singleChat, an existing conversation and friendship, so it is
    // tested before them.
    if (isSet(peer.closeAll))
        co_return false;
    // hasConversation needs the open store. A failure to open is raised even when singleChat would
    // allow the chat.
    co_await stores.openChatStore();
    if (isSet(mine.singleChat))
        co_return true;
    if (co_await stores.hasConversation(chatName))
        co_return true;
    co_return co_await stores.isMyFriend(self.username, chatName);
}

// Asks two things in turn: whether the member's own seeRoom and seeUser lists reach the chat, and
// whether the target leaves this plate open.
QCoro::Task<bool> CheckPermission::checkCanSee(QString chatName, QString username, QString plate)
{
    const User self = co_await me();
    const UserPerm mine = co_await permOf(self.username);
    const QStringList seeRoom = listOf(mine.seeRoom);
    const QStringList seeUser = listOf(mine.seeUser);
    const UserPerm target = co_await permOf(username);
    if (isAdministrator(self))
        co_return true;
    if (isSet(target.closeAll))
        co_return false;
    if (isRoomName(chatName)) {
        if (seeRoom.contains(chatName) || seeUser.contains(username))
            co_return plateVisible(target, plate);
        co_return false;
    }
    bool member = false;
    // Items of seeUser may name rooms too. With seeUser "u3,group7" and group7 holding "u5,u6",
    // chatName u6 is found through the room; the loop stops at the first hit to spare lookups.
    for (const QString& item : seeUser) {
        const auto room = co_await PermissionStores::current().getRoom(item, self.username);
        if (room && listOf(room->members).contains(chatName)) {
            member = true;
            break;
        }
    }
    if (seeUser.contains(chatName) || member)
        co_return plateVisible(target, plate);
    co_return false;
}

bool CheckPermission::plateVisible(const UserPerm& target, const QString& plate)
{
    if (plate == QLatin1String("info"))
        return !isSet(target.closeInfo);
    if (plate == QLatin1String("happy"))
        return !isSet(target.closeHappy);
    if (plate == QLatin1String("story"))
        return !isSet(target.closeStory);
    const std::pair<const char*, qint64 UserPerm::*> abo[] = {
        {"story_note", &UserPerm::closeStoryNote}, {"goal", &UserPerm::closeGoal},
        {"strategy", &UserPerm::closeStrategy},    {"abo12", &UserPerm::closeAbo12},
        {"result", &UserPerm::closeResult},        {"todo", &UserPerm::closeTodo},
        {"wisdom", &UserPerm::closeWisdom},
    };
    for (const auto& [key, field] : abo) {
        // closeAllAbo covers the whole table: when it is 1, "goal" is hidden even if closeGoal is
        // 0. A plate name found nowhere counts as hidden.
        if (plate == QLatin1String(key))
            return !isSet(target.closeAllAbo) && !isSet(target.*field);
    }
    return false;
}

QCoro::Task<bool> CheckPermission::isSelfLocked()
{
    const User self = co_await me();
    co_return isSet(self.locked);
}

void CheckPermission::resetRefreshState() { refreshState() = RefreshState(); }

QCoro::Task<> CheckPermission::refreshSelfPerm(qint64 minIntervalMs, SelfRecordsSource::Fetch fetch)
{
    const QString username = AppPrefs::username();
    if (username.isEmpty())
        co_return;
    RefreshState& state = refreshState();
    // With an interval of 30000 and a success at 100000, a call at 129999 returns at once and one
    // at 130000 goes on. A member with no success yet is not held back.
    if (auto it = state.lastSuccessMs.constFind(username);
        it != state.lastSuccessMs.constEnd() && Clock::instance().nowMs() - *it < minIntervalMs)
        co_return;
    // A caller that finds a job running joins it, and its own fetch is not used.
    if (!state.inFlight || state.inFlight->isDone())
        state.inFlight = SharedJob<>::start(runRefresh(username, std::move(fetch)));
    // The local pointer keeps the job alive through the wait, even if the state is reset or takes
    // a newer job.
    const std::shared_ptr<SharedJob<>> job = state.inFlight;
    co_await job->wait();
}
