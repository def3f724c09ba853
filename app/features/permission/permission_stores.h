#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

// The local room, friend and chat tables that the permission rules read: rooms and friends from the contact store,
// conversations from the chat store. Tests put in their own. Errors of a store reach the rule's caller.
class PermissionStores {
public:
    struct RoomInfo {
        QString members; // "," between the items
        qint64 closeChat = 0;
        QString canChat; // "," between the items
    };

    virtual ~PermissionStores() = default;

    // The room of this name owned by owner, as the local room table holds it.
    virtual QCoro::Task<std::optional<RoomInfo>> getRoom(QString roomName, QString owner);
    virtual QCoro::Task<bool> isMyFriend(QString me, QString peer);
    // Opens the chat store for the signed-in account; fails like the store does.
    virtual QCoro::Task<> openChatStore();
    // Whether the chat store holds at least one message of this chat for the signed-in account.
    virtual QCoro::Task<bool> hasConversation(QString chatName);

    static PermissionStores& current();
    // Replaces the stores for the rest of the run (null puts the defaults back).
    static void install(std::unique_ptr<PermissionStores> stores);
};
