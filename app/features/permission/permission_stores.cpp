/*
 * Answers the permission rules' questions from the app-wide contact and chat stores, opening the
 * store ahead of each query, and keeps the one replaceable instance that current() hands out.
 */
#include "permission_stores.h"

#include "features/chat/chat_msg_dao.h"
#include "features/contacts/contact_dao.h"

namespace {

// Built on first use rather than at static initialisation; the reference lets install() swap the
// content.
std::unique_ptr<PermissionStores>& slot()
{
    static std::unique_ptr<PermissionStores> stores = std::make_unique<PermissionStores>();
    return stores;
}

} // namespace

QCoro::Task<std::optional<PermissionStores::RoomInfo>> PermissionStores::getRoom(QString roomName, QString owner)
{
    ContactDao& dao = ContactDao::instance();
    co_await dao.open();
    const std::optional<Room> room = co_await dao.getRoom(roomName, owner);
    if (!room)
        co_return std::nullopt;
    co_return RoomInfo{room->members, room->closeChat, room->canChat};
}

QCoro::Task<bool> PermissionStores::isMyFriend(QString me, QString peer)
{
    ContactDao& dao = ContactDao::instance();
    co_await dao.open();
    const bool known = co_await dao.isMyFriend(me, peer);
    co_return known;
}

QCoro::Task<> PermissionStores::openChatStore() { co_await ChatMsgDao::instance().open(); }

QCoro::Task<bool> PermissionStores::hasConversation(QString chatName)
{
    ChatMsgDao& dao = ChatMsgDao::instance();
    co_await dao.open();
    const bool known = co_await dao.hasConversation(chatName);
    co_return known;
}

// The returned reference ends with the next install(), which destroys the object it replaces.
PermissionStores& PermissionStores::current() { return *slot(); }

void PermissionStores::install(std::unique_ptr<PermissionStores> stores)
{
    // Null becomes a fresh default, so current() can dereference without a check.
    slot() = stores ? std::move(stores) : std::make_unique<PermissionStores>();
}
