#include "permission_stores.h"

namespace {

std::unique_ptr<PermissionStores>& slot()
{
    static std::unique_ptr<PermissionStores> stores = std::make_unique<PermissionStores>();
    return stores;
}

} // namespace

QCoro::Task<std::optional<PermissionStores::RoomInfo>> PermissionStores::getRoom(QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<bool> PermissionStores::isMyFriend(QString, QString) { co_return false; }

QCoro::Task<bool> PermissionStores::hasConversation(QString) { co_return false; }

PermissionStores& PermissionStores::current() { return *slot(); }

void PermissionStores::install(std::unique_ptr<PermissionStores> stores)
{
    slot() = stores ? std::move(stores) : std::make_unique<PermissionStores>();
}
