/*
 * Drives the room page from a chat name: load() takes the room from the local store, freshens it
 * from the server's list, falls back to a full sync, and then fetches the members' records for the
 * grid. A change runs from tap through permission check and dialog or picker to save(), which
 * sends a changed copy and adopts it only once the server accepts. Waits go through guarded(), and
 * its OwnerGone is rethrown ahead of each catch-all, because the handlers there write to this
 * object. m_loadGeneration decides which load may write; m_saving marks a change in progress.
 */
#include "features/room_info/room_info_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/router/app_router.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"

#include <QUrl>

namespace {

// These keys go out with settingRequested and must come back unchanged through answerSetting,
// which ignores any other key.
const QString kCloseChat = QStringLiteral("closeChat");
const QString kHideMembers = QStringLiteral("hideMembers");

} // namespace

const QStringList& RoomInfoPageState::seePlates()
{
    static const QStringList plates{QStringLiteral("info"),   QStringLiteral("happy"),    QStringLiteral("story"),
                                    QStringLiteral("goal"),   QStringLiteral("strategy"), QStringLiteral("abo12"),
                                    QStringLiteral("result"), QStringLiteral("todo"),     QStringLiteral("wisdom")};
    return plates;
}

RoomInfoPageState::RoomInfoPageState(QObject* parent)
    : QObject(parent)
{
}

RoomInfoPageState::RoomInfoPageState(RoomInfoServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

// QML calls this before it assigns properties, and the constructor is too early because the object
// has no engine there yet.
void RoomInfoPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).roomInfo; }

void RoomInfoPageState::componentComplete()
{
    // Until this is set, setChatName only records the name, so property setup doesn't start a load
    // of its own.
    m_started = true;
    // The route hands the name in; a page built without one waits for it.
    if (!m_chatName.isEmpty())
        start();
}

void RoomInfoPageState::setChatName(const QString& chatName)
{
    if (chatName == m_chatName)
        return;
    m_chatName = chatName;
    emit chatNameChanged();
    // The title falls back to the chat name, so it changes as well.
    emit stateChanged();
    if (m_started)
        start();
}

QString RoomInfoPageState::roomName() const
{
    // "team@ann" gives "team", "team" stays whole and "@ann" gives "".
    const qsizetype at = m_chatName.indexOf(QLatin1Char('@'));
    return at < 0 ? m_chatName : m_chatName.left(at);
}

QString RoomInfoPageState::title() const
{
    if (m_room && !m_room->nickname.isEmpty())
        return m_room->nickname;
    return m_chatName;
}

QString RoomInfoPageState::nameText() const
{
    return m_room && !m_room->nickname.isEmpty() ? m_room->nickname : AppStrings::notSet();
}

// Only 1 counts as closed; any other value, or no room yet, reads as open. hideMembersText treats
// its setting the same way.
QString RoomInfoPageState::closeChatText() const
{
    return m_room && m_room->closeChat == 1 ? AppStrings::closeChat() : AppStrings::canChat();
}

QString RoomInfoPageState::hideMembersText() const
{
    return m_room && m_room->hideMember == 1 ? AppStrings::hideMembers() : AppStrings::showMembers();
}

QString RoomInfoPageState::pictureUrl() const
{
    if (!m_room || m_room->avatar.isEmpty() || !m_services.pictureUrl)
        return {};
    return m_services.pictureUrl(m_room->avatar);
}

// Role 10 passes even before a room is loaded. Others must equal a whole entry of the
// comma-separated managers: "ann, bob" admits "bob" after trimming, but not "bo". An empty user is
// refused beforehand, because an empty manager list splits into one empty piece that would match
// it.
bool RoomInfoPageState::canSet() const
{
    if (m_services.roleId && m_services.roleId() == 10)
        return true;
    if (!m_room)
        return false;
    const QString me = m_services.signedInUser ? m_services.signedInUser() : QString();
    if (me.isEmpty())
        return false;
    for (const QString& piece : m_room->manager.split(QLatin1Char(','))) {
        if (piece.trimmed() == me)
            return true;
    }
    return false;
}

bool RoomInfoPageState::mayChange()
{
    // Comes before the permission test, so a tap during a save returns without a toast.
    if (m_saving)
        return false;
    if (!canSet()) {
        emit toastRequested(AppStrings::restrictedPermissions());
        return false;
    }
    return true;
}

void RoomInfoPageState::start() { spawn(load(), QStringLiteral("[RoomInfo] load")); }

QCoro::Task<> RoomInfoPageState::load()
{
    // A new number outdates the loads still waiting. The waits below pass current along, so a
    // superseded load stops instead of writing its result.
    const quint64 generation = ++m_loadGeneration;
    const std::function<bool()> current = [this, generation] { return generation == m_loadGeneration; };
    m_loading = true;
    m_error.clear();
    emit stateChanged();

    const QString name = roomName();
    const QString owner = m_services.signedInUser ? m_services.signedInUser() : QString();
    std::optional<Room> room;
    try {
        if (m_services.openStore)
            co_await guarded(this, m_services.openStore(), current);
        if (m_services.storedRoom)
            room = co_await guarded(this, m_services.storedRoom(name, owner), current);
        if (m_services.serverRooms) {
            try {
                const QList<Room> listed = co_await guarded(this, m_services.serverRooms(), current);
                for (const Room& r : listed) {
                    if (r.roomName != name)
                        continue;
                    // Stored before it is adopted: if storing throws, the handler below keeps the
                    // room read earlier.
                    if (m_services.storeRoom)
                        co_await guarded(this, m_services.storeRoom(r), current);
                    room = r;
                    break;
                }
            } catch (const OwnerGone&) {
                // Must precede the catch-all, which would swallow it and let an outdated load
                // carry on.
                throw;
            } catch (...) {
                // The stored room stays; the server's list is only a refresh.
            }
        }
        // Reached only when neither the local table nor the server's list had the room. Unlike the
        // list, a failure here becomes the page's error; a room still unknown after the sync
        // leaves hasRoom false with no error.
        if (!room && m_services.fullSync) {
            co_await guarded(this, m_services.fullSync(), current);
            if (m_services.storedRoom)
                room = co_await guarded(this, m_services.storedRoom(name, owner), current);
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // m_room isn't touched, so a failed refresh keeps the room already held.
        m_error = errorText(std::current_exception());
        m_loading = false;
        emit stateChanged();
        co_return;
    }

    m_room = room;
    m_loading = false;
    // Announced before the member records are fetched, so the page needn't wait for them.
    emit stateChanged();
    if (m_room && m_room->hideMember != 1)
        co_await loadMembers(*m_room);
    else
        rebuildMembers();
}

QCoro::Task<> RoomInfoPageState::loadMembers(Room room)
{
    // Borrows the current number without raising it: a newer load ends this fetch, but this fetch
    // never outdates a load.
    const quint64 generation = m_loadGeneration;
    const std::function<bool()> current = [this, generation] { return generation == m_loadGeneration; };
    // The grid appears at once with user names and whatever records are already held. New records
    // gather in found and are swapped in together at the end, so a fetch cut short leaves m_users
    // as it was.
    rebuildMembers();
    QHash<QString, User> found;
    for (const QString& username : room.memberNames()) {
        if (!m_services.userOf)
            break;
        try {
            const std::optional<User> user = co_await guarded(this, m_services.userOf(username), current);
            if (user)
                found.insert(username, *user);
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            // A member without a record shows the user name and the letter.
        }
    }
    m_users = std::move(found);
    rebuildMembers();
}

// Joins the room's member names with m_users. A user "bob" with nickname "Rob" gets the label
// "Rob" but the letter "B"; without a record the label is "bob". The signal is sent for an empty
// list too, so hiding the members clears the grid.
void RoomInfoPageState::rebuildMembers()
{
    m_members.clear();
    if (m_room && m_room->hideMember != 1) {
        for (const QString& username : m_room->memberNames()) {
            const auto user = m_users.constFind(username);
            const bool known = user != m_users.constEnd();
            const QString nickname = known ? user->nickname : QString();
            const QString avatar = known ? user->avatar : QString();
            m_members << QVariantMap{
                {QStringLiteral("username"), username},
                {QStringLiteral("label"), nickname.isEmpty() ? username : nickname},
                {QStringLiteral("avatarUrl"),
                 avatar.isEmpty() || !m_services.avatarUrl ? QString() : m_services.avatarUrl(avatar)},
                {QStringLiteral("letter"), username.isEmpty() ? QStringLiteral("?") : username.left(1).toUpper()},
            };
        }
    }
    emit membersChanged();
}

void RoomInfoPageState::tapName()
{
    if (!m_room || !mayChange())
        return;
    emit nameRequested(AppStrings::setRoomName(), m_room->nickname);
}

void RoomInfoPageState::answerName(const QString& text)
{
    if (!m_room)
        return;
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        emit toastRequested(AppStrings::contentNotEmpty());
        return;
    }
    try {
        // saveRoomToWeb checks the nickname again; checking here shows the message by itself, not
        // wrapped as a failed save.
        ApiClient::checkMemberText(name);
    } catch (const ApiException& e) {
        emit toastRequested(e.message());
        return;
    }
    Room::Changes changes;
    changes.nickname = name;
    // m_room keeps the old name until save() has the server's acceptance.
    spawn(save(m_room->copyWith(changes)), QStringLiteral("[RoomInfo] save"));
}

void RoomInfoPageState::tapCloseChat()
{
    if (!m_room || !mayChange())
        return;
    // An option's position is the value stored: answerSetting writes the chosen index straight
    // into the room, so the order must stay 0 for open, 1 for closed. A stored value outside the
    // list, such as 5 or -1, preselects 0.
    const QStringList options{AppStrings::canChat(), AppStrings::closeChat()};
    const int start = m_room->closeChat >= 0 && m_room->closeChat < options.size() ? int(m_room->closeChat) : 0;
    emit settingRequested(kCloseChat, AppStrings::setCloseChat(), options, start);
}

void RoomInfoPageState::tapHideMembers()
{
    if (!m_room || !mayChange())
        return;
    const QStringList options{AppStrings::showMembers(), AppStrings::hideMembers()};
    const int start = m_room->hideMember >= 0 && m_room->hideMember < options.size() ? int(m_room->hideMember) : 0;
    emit settingRequested(kHideMembers, AppStrings::setHideMembers(), options, start);
}

void RoomInfoPageState::answerSetting(const QString& key, int choice)
{
    // Tested again because a save may have begun, or a load may have dropped the room, while the
    // dialog was open.
    if (!m_room || m_saving)
        return;
    Room::Changes changes;
    if (key == kCloseChat)
        changes.closeChat = choice;
    else if (key == kHideMembers)
        changes.hideMember = choice;
    else
        return;
    spawn(save(m_room->copyWith(changes)), QStringLiteral("[RoomInfo] save"));
}

QCoro::Task<> RoomInfoPageState::save(Room room)
{
    m_saving = true;
    emit stateChanged();
    try {
        // Stays false without a saveRoom slot, which then reports a failed save.
        bool accepted = false;
        if (m_services.saveRoom)
            accepted = co_await guarded(this, m_services.saveRoom(room));
        if (accepted) {
            // The local table follows the server and m_room follows the table; a throw at either
            // step leaves m_room as it was.
            if (m_services.storeRoom)
                co_await guarded(this, m_services.storeRoom(room));
            // Has to be worked out before m_room is replaced. Going from hidden (1) to shown (0)
            // needs the records that load() skipped; a new nickname with members already shown
            // only rebuilds from m_users.
            const bool membersAppear = room.hideMember != 1 && (!m_room || m_room->hideMember == 1);
            m_room = room;
            if (membersAppear)
                spawn(loadMembers(room), QStringLiteral("[RoomInfo] members"));
            else
                rebuildMembers();
        }
        emit toastRequested(accepted ? AppStrings::saved() : AppStrings::saveFailed());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        emit toastRequested(AppStrings::saveFail(errorText(std::current_exception())));
    }
    m_saving = false;
    emit stateChanged();
}

void RoomInfoPageState::tapPicture()
{
    if (!m_room || !mayChange())
        return;
    spawn(changePicture(), QStringLiteral("[RoomInfo] picture"));
}

QCoro::Task<> RoomInfoPageState::changePicture()
{
    if (!m_room || !m_services.pickImage)
        co_return;
    const QString picked = co_await guarded(this, m_services.pickImage());
    // The picker may have been open for long, so the room and the saving flag are tested again; an
    // empty path means nothing was picked.
    if (picked.isEmpty() || !m_room || m_saving)
        co_return;
    // Copied because a load can replace m_room during the waits below.
    const QString name = m_room->roomName;
    // Set before the upload, so that preparing, uploading and saving count as one change.
    m_saving = true;
    emit stateChanged();
    QString stored;
    try {
        QString prepared = picked;
        if (m_services.preparePicture)
            prepared = co_await guarded(this, m_services.preparePicture(picked));
        if (m_services.uploadPicture)
            stored = co_await guarded(this, m_services.uploadPicture(name, prepared));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        m_saving = false;
        emit stateChanged();
        emit toastRequested(AppStrings::uploadFailWith(errorText(std::current_exception())));
        co_return;
    }
    // A load that finished during the upload may have left no room.
    if (!m_room) {
        m_saving = false;
        emit stateChanged();
        co_return;
    }
    Room::Changes changes;
    changes.avatar = stored;
    // Copies m_room as it is now, keeping what a load brought in meanwhile. save() also clears
    // m_saving for this path.
    co_await save(m_room->copyWith(changes));
}

void RoomInfoPageState::tapMember(const QString& username)
{
    spawn(openMember(username), QStringLiteral("[RoomInfo] member"));
}

// Opens a member's page if chatting is allowed or any one plate is visible; the member's own tile
// does nothing. An error from a check leaves before the push, so no page opens.
QCoro::Task<> RoomInfoPageState::openMember(QString username)
{
    const QString me = m_services.signedInUser ? m_services.signedInUser() : QString();
    if (username.isEmpty() || username == me)
        co_return;
    bool allowed = false;
    if (m_services.canChat)
        allowed = co_await guarded(this, m_services.canChat(username));
    if (!allowed && m_services.canSee) {
        const QString room = roomName();
        for (const QString& plate : seePlates()) {
            // Asked one at a time up to the first yes: if "info" is refused and "happy" granted,
            // the other seven plates aren't asked.
            allowed = co_await guarded(this, m_services.canSee(room, username, plate));
            if (allowed)
                break;
        }
    }
    if (!allowed) {
        emit toastRequested(AppStrings::noViewProfilePerm());
        co_return;
    }
    // Encoding keeps the name a single path segment: "a/b" becomes "a%2Fb".
    AppRouter::of(this).push(QStringLiteral("/user-info/") + QString::fromLatin1(QUrl::toPercentEncoding(username)));
}
