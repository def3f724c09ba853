// The conversation list of the chat controller.

#include "core/storage/app_prefs.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_scope.h"
#include "features/chat/chat_msg_dao.h"
#include "features/chat/conversation_list_model.h"
#include "features/contacts/contact_dao.h"

#include <QDebug>
#include <QHash>

#include <algorithm>

// Keeps the plain list and the QML model in step, so change m_conversations only through here. It
// does not emit changed; callers notify when they are ready.
void ChatController::setConversations(QList<Conversation> list)
{
    m_conversations = std::move(list);
    m_model->setConversations(m_conversations);
}

// Shows the stored list at once, with titles and avatars already known, and leaves the slower
// look-ups to a spawned fill. Awaiting this therefore does not mean that the titles are final.
QCoro::Task<> ChatController::refreshConversations()
{
    const Scope s = scope();
    QList<Conversation> list = co_await within(s, m_deps.store->getConversations());
    // The store knows only chat names and message nicknames: a known title and avatar stay until the fill below
    // replaces them, so a reload never flashes the store's titles.
    QHash<QString, const Conversation*> known;
    // These pointers lead into m_conversations and hold only until setConversations replaces it.
    // Do not put an await between here and that call.
    for (const Conversation& c : std::as_const(m_conversations))
        known.insert(c.chatName, &c);
    for (Conversation& c : list) {
        const Conversation* before = known.value(c.chatName);
        if (!before)
            continue;
        if (!before->title.isEmpty())
            c.title = before->title;
        if (!before->avatar.isEmpty())
            c.avatar = before->avatar;
    }
    setConversations(list);
    // Example: reload A takes generation 5 and reload B takes 6 while A's fill is still waiting.
    // A's fill then finds 5 against 6 and drops its result.
    const quint64 generation = ++m_listGeneration;
    spawn(fillTitlesAndAvatars(s, generation, std::move(list)), QStringLiteral("[Chat] conversation fill"));
    notify();
}

// Works on its own copy of the list and publishes it in one go at the end, so the views never see
// a half-filled list. If the contacts store cannot be opened, the list stays as it is.
QCoro::Task<> ChatController::fillTitlesAndAvatars(Scope s, quint64 generation, QList<Conversation> list)
{
    try {
        co_await within(s, m_deps.contacts->open());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        co_return;
    }
    const QString user = AppPrefs::username();
    // Every refresh comes here: the account's rooms in one read, not one per room conversation.
    QHash<QString, Room> rooms;
    // A list without rooms skips the read altogether.
    if (std::ranges::any_of(list, [](const Conversation& c) { return isRoomName(c.chatName); })) {
        try {
            const QList<Room> all = co_await within(s, m_deps.contacts->getAllRooms(user));
            for (const Room& room : all)
                rooms.insert(room.roomName, room);
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            // The rooms keep the titles the store gave them.
        }
    }
    QList<Conversation> filled;
    filled.reserve(list.size());
    bool anyChanged = false;
    try {
        for (const Conversation& old : list) {
            Conversation entry = old;
            if (isRoomName(old.chatName)) {
                const auto room = rooms.constFind(old.chatName);
                // An unknown room or an empty nickname or avatar keeps the value the entry already
                // had; members below follow the same rule.
                if (room != rooms.constEnd() && !room->nickname.isEmpty())
                    entry.title = room->nickname;
                if (room != rooms.constEnd() && !room->avatar.isEmpty())
                    entry.avatar = room->avatar;
            } else {
                // Looked up one after another, which keeps the order of the list. One failing
                // look-up abandons the whole fill and leaves the shown list alone.
                const std::optional<User> member = co_await within(s, m_deps.members->userOf(old.chatName));
                if (member && !member->nickname.isEmpty())
                    entry.title = member->nickname;
                if (member && !member->avatar.isEmpty())
                    entry.avatar = member->avatar;
            }
            // Stays false when every look-up confirms what is shown, which spares the model and
            // the views a needless update.
            anyChanged = anyChanged || entry.title != old.title || entry.avatar != old.avatar;
            filled << entry;
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Chat] conversation fill failed: " + QString::fromUtf8(e.what());
        co_return;
    }
    // A newer reload replaced the list meanwhile (a conversation deleted, a message added): that one wins.
    if (!anyChanged || generation != m_listGeneration)
        co_return;
    setConversations(std::move(filled));
    notify();
}

QCoro::Task<> ChatController::openConversation(QString chatName)
{
    const Scope s = scope();
    // Must come before the reload, which reads the conversations from the store again and so picks
    // up the read mark.
    co_await within(s, m_deps.store->markConversationRead(chatName));
    co_await within(s, refreshConversations());
}

// Returns false on a store error, also when only the reload after the deletion failed. An ended
// scope is thrown on instead, because it says nothing about the deletion.
QCoro::Task<bool> ChatController::deleteConversation(QString chatName)
{
    const Scope s = scope();
    try {
        co_await within(s, m_deps.store->deleteConversation(chatName));
        co_await within(s, refreshConversations());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<int> ChatController::getAllUnreadCount()
{
    const qint64 count = co_await within(scope(), m_deps.store->getAllUnreadCount());
    co_return static_cast<int>(count);
}

QCoro::Task<QList<ChatMessage>> ChatController::messagesOf(QString chatName)
{
    co_return co_await within(scope(), m_deps.store->getMessages(chatName));
}

// Rooms take their avatar from the contacts store, members from the directory. Errors of the
// member look-up reach the caller, while roomAvatarOf turns its own into an empty string.
QCoro::Task<QString> ChatController::peerAvatarOf(QString chatName)
{
    if (isRoomName(chatName))
        co_return co_await roomAvatarOf(chatName);
    co_return co_await within(scope(), m_deps.members->userAvatarOf(chatName));
}

// An empty result can mean an unknown room, a room without an avatar or a store error. Rooms are
// looked up by name and account together.
QCoro::Task<QString> ChatController::roomAvatarOf(QString roomName)
{
    const Scope s = scope();
    try {
        co_await within(s, m_deps.contacts->open());
        const std::optional<Room> room = co_await within(s, m_deps.contacts->getRoom(roomName, AppPrefs::username()));
        co_return room ? room->avatar : QString();
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        co_return QString();
    }
}
