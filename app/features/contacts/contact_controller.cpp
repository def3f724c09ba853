/*
 * Builds the contact list from the local store and keeps it in step with the server. A load draws
 * the stored rows first and then starts a sync; the sync fetches rooms and friends, replaces the
 * stored rows, fills empty names and avatars from profiles, and reads the store again. What is
 * shown comes from the store through loadLocal and rebuild, never straight from an answer. Avatars
 * take a second path: m_avatars is filled by look-ups, the member cache and the avatar bus, and
 * rebuild joins it to the friends. Both paths end in publish.
 */
#include "features/contacts/contact_controller.h"

#include "core/l10n/app_strings.h"
#include "core/state/user_avatar_bus.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/shared_job.h"
#include "features/chat/avatar_service.h"
#include "features/contacts/contact_api.h"
#include "features/contacts/contact_dao.h"

#include <QDebug>

#include <vector>

namespace {

// rebuild gives the friend section this key and applyAvatar finds the section by it, so both must
// use the same value.
const QString kFriendKey = QStringLiteral("friend");

// The member changed while the sync waited: what it fetched belongs to somebody else.
struct MemberChanged : std::exception {
    const char* what() const noexcept override { return "member changed"; }
};

// Compares with the member signed in at this moment, so it has to be called again after each wait
// whose result is about to be stored or shown.
void ensureMember(const QString& owner)
{
    if (AppPrefs::username() != owner)
        throw MemberChanged{};
}

} // namespace

ContactController::ContactController(QObject* parent)
    : QObject(parent)
    , m_rows(this)
{
    // The signal carries no data; the change is read back from the bus, and nothing happens when
    // the bus holds none.
    connect(&UserAvatarBus::instance(), &UserAvatarBus::changed, this, [this] {
        if (const auto change = UserAvatarBus::instance().last())
            applyAvatar(change->username, change->avatar);
    });
}

ContactController::~ContactController() = default;

void ContactController::load() { spawn(ensureLoaded(), QStringLiteral("[Contact] load")); }

void ContactController::sync() { spawn(syncFromServer(), QStringLiteral("[Contact] sync")); }

QCoro::Task<> ContactController::ensureLoaded()
{
    co_await guarded(this, ContactDao::instance().open());
    const QString user = AppPrefs::username();
    // The groups are empty only until the first rebuild, which always sets three sections. A load
    // that failed before it therefore runs again on the next call, even for the same user.
    if (m_loadedUser == user && !m_groups.isEmpty())
        co_return;
    m_loadedUser = user;
    // Rows and avatars of the previous member go before the first wait on the new member's rows,
    // so the two are not mixed.
    m_groups.clear();
    m_avatars.clear();
    co_await guarded(this, loadLocal(user));
    sync();
}

QCoro::Task<> ContactController::refresh()
{
    co_await guarded(this, ContactDao::instance().open());
    co_await guarded(this, syncFromServer());
}

QCoro::Task<> ContactController::syncFromServer()
{
    // A finished job is replaced by a new one, while a running one is shared by all who ask.
    if (!m_sync || m_sync->isDone())
        m_sync = SharedJob<void>::start(runSync());
    // The local copy keeps this job alive for the wait, even if m_sync is given a newer one
    // meanwhile.
    const std::shared_ptr<SharedJob<void>> running = m_sync;
    co_await running->wait();
}

QCoro::Task<> ContactController::runSync()
{
    ContactDao& dao = ContactDao::instance();
    co_await guarded(this, dao.open());
    const QString owner = AppPrefs::username();
    // The old error text goes at the start, so views drop it while the new sync is still running.
    m_error.clear();
    emit changed();
    try {
        // Both answers must be in before anything is written: if either request throws, replaceAll
        // is not reached and the stored rows stay.
        const QList<Room> rooms = co_await guarded(this, ContactApi::instance().getRoomsFromWeb());
        const QList<Friend> friends = co_await guarded(this, ContactApi::instance().getFriendsFromServer());
        qInfo().noquote() << QStringLiteral("[Contact] sync rooms=%1 friends=%2").arg(rooms.size()).arg(friends.size());
        ensureMember(owner);
        co_await guarded(this, dao.replaceAll(owner, rooms, friends));

        // Every look-up starts at once; each one's failure stays its own. The renamed rows are saved together, in
        // the order their look-ups ended: one trip instead of one per friend.
        auto renamed = std::make_shared<QList<Friend>>();
        std::vector<QCoro::Task<>> lookups;
        lookups.reserve(friends.size());
        for (const Friend& link : friends) {
            if (!link.friendUser.isEmpty())
                lookups.push_back(fillFromProfile(link, renamed));
        }
        // A gone owner is only noted in the loop and raised after it, so every look-up is waited
        // for to its end first.
        bool ownerGone = false;
        for (QCoro::Task<>& lookup : lookups) {
            try {
                co_await std::move(lookup);
            } catch (const OwnerGone&) {
                ownerGone = true;
            }
        }
        if (ownerGone)
            throw OwnerGone{};
        // The look-ups may have taken long, so the member is checked again before the renamed rows
        // are written.
        ensureMember(owner);
        if (!renamed->isEmpty()) {
            try {
                // A replaced row gets a new rowid, and getFriends sorts by rowid, so renamed
                // friends move to the end. With A, B, C as the only rows at 1, 2, 3, renaming A
                // stores it at 4 and the list reads B, C, A.
                co_await guarded(this, dao.saveFriends(*renamed));
            } catch (const OwnerGone&) {
                throw;
            } catch (...) {
                // The names stay as the server gave them; the list shows the user names.
            }
        }

        ensureMember(owner);
        co_await guarded(this, loadLocal(owner));
        qInfo().noquote() << QStringLiteral("[Contact] sync done error=null");
    } catch (const OwnerGone&) {
        // Leaves ahead of the catch-all below, so neither m_error nor the signal is touched on
        // this path.
        throw;
    } catch (const MemberChanged&) {
        qInfo().noquote() << QStringLiteral("[Contact] sync dropped: the member changed");
    } catch (...) {
        m_error = errorText(std::current_exception());
        emit changed();
        qInfo().noquote() << QStringLiteral("[Contact] sync error=") + m_error;
    }
}

// The link is taken by value because the coroutine goes on after the loop that started it has
// moved to the next friend.
QCoro::Task<> ContactController::fillFromProfile(Friend link, std::shared_ptr<QList<Friend>> renamed)
{
    try {
        const std::optional<User> member = co_await guarded(this, AvatarService::instance().userOf(link.friendUser));
        if (!member)
            co_return;
        const QString nickname = member->nickname.trimmed();
        // Only a blank server name is filled in; a friend that already has one keeps it, whatever
        // the profile says.
        if (link.friendName.trimmed().isEmpty() && !nickname.isEmpty())
            renamed->append(link.copyWith(nickname));
        const QString avatar = member->avatar.trimmed();
        // The text "null" counts as no avatar and is stored as an empty path.
        m_avatars.insert(link.friendUser, avatar == QLatin1String("null") ? QString() : avatar);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // One member's look-up failing leaves the others alone.
    }
}

QCoro::Task<> ContactController::loadLocal(QString owner)
{
    ContactDao& dao = ContactDao::instance();
    const QList<Room> centre = co_await guarded(this, dao.getAllCenterRooms(owner));
    const QList<Room> group = co_await guarded(this, dao.getAllGroupRooms(owner));
    const QList<Friend> friends = co_await guarded(this, dao.getFriends(owner));
    for (const Friend& link : friends) {
        // An empty or "null" cache entry is skipped rather than stored, so an avatar already in
        // m_avatars stays.
        const QString avatar =
            (co_await guarded(this, AvatarService::instance().cachedAvatar(link.friendUser))).trimmed();
        // The member cache keeps a server's "null" as it came.
        if (!avatar.isEmpty() && avatar != QLatin1String("null"))
            m_avatars.insert(link.friendUser, avatar);
    }
    // Reached only when every read has succeeded; until then the old sections stay on show.
    rebuild(centre, group, friends);
}

void ContactController::rebuild(const QList<Room>& centre, const QList<Room>& group, const QList<Friend>& friends)
{
    const auto roomSection = [](const QString& key, const QString& title, const QList<Room>& rooms,
                                ContactEntryKind kind) {
        ContactGroup section{key, title, {}};
        section.entries.reserve(rooms.size());
        // The room name serves as the entry's id and also as its title when the nickname is empty.
        for (const Room& room : rooms)
            section.entries.append(
                {room.roomName, room.nickname.isEmpty() ? room.roomName : room.nickname, room.avatar, kind});
        return section;
    };
    ContactGroup friendSection{kFriendKey, AppStrings::friends(), {}};
    friendSection.entries.reserve(friends.size());
    for (const Friend& link : friends) {
        if (link.hideFriend == 1)
            continue;
        const QString name = link.friendName.trimmed();
        // The user name stands in for a blank friend name; an avatar missing from m_avatars comes
        // out as an empty string.
        friendSection.entries.append({link.friendUser, name.isEmpty() ? link.friendUser : name,
                                      m_avatars.value(link.friendUser), ContactEntryKind::friend_});
    }
    m_groups = {
        roomSection(QStringLiteral("center"), AppStrings::tavenirCenter(), centre, ContactEntryKind::centerRoom),
        roomSection(QStringLiteral("group"), AppStrings::tavenirGroup(), group, ContactEntryKind::groupRoom),
        std::move(friendSection)};
    publish();
}

void ContactController::applyAvatar(const QString& username, const QString& avatar)
{
    // Kept even when no row matches, so a later rebuild can still use it for a friend that appears
    // then.
    m_avatars.insert(username, avatar);
    for (ContactGroup& section : m_groups) {
        // Room entries carry room names as ids, so a room named like a member must not take that
        // member's avatar.
        if (section.key != kFriendKey)
            continue;
        for (ContactEntry& entry : section.entries) {
            if (entry.id == username)
                entry = entry.copyWith(avatar);
        }
    }
    publish();
}

void ContactController::publish()
{
    // The rows are replaced before the signal goes out, so a listener that reads them sees the new
    // state.
    m_rows.setGroups(m_groups);
    emit changed();
}
