/*
 * Fills the room page's slots with calls to the app's stores, server clients, permission rules and
 * picture helpers. The lambdas capture nothing and look up their service when called, so the user,
 * role and server host are those of the moment of use, not of the wiring.
 */
#include "features/room_info/room_info_services.h"

#include "core/config/app_config.h"
#include "core/imaging/image_compress.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/media_picker.h"
#include "core/storage/app_prefs.h"
#include "features/chat/avatar_service.h"
#include "features/contacts/contact_api.h"
#include "features/contacts/contact_dao.h"
#include "features/main/app_controllers.h"
#include "features/permission/check_permission.h"
#include "features/room_info/room_info_api.h"

RoomInfoServices RoomInfoServices::forApp()
{
    RoomInfoServices s;
    s.signedInUser = [] { return AppPrefs::username(); };
    s.roleId = [] { return AppPrefs::roleId(); };
    // Has to run before storedRoom and storeRoom, which don't open the store themselves; load()
    // keeps that order.
    s.openStore = [] { return ContactDao::instance().open(); };
    s.storedRoom = [](QString roomName, QString owner) {
        return ContactDao::instance().getRoom(std::move(roomName), std::move(owner));
    };
    s.storeRoom = [](Room room) { return ContactDao::instance().saveRoom(std::move(room)); };
    s.serverRooms = [] { return ContactApi::instance().getRoomsFromWeb(); };
    s.fullSync = [] { return AppControllers::instance().contact()->syncFromServer(); };
    s.userOf = [](QString username) { return AvatarService::instance().userOf(std::move(username)); };
    s.canChat = [](QString chatName) { return CheckPermission::checkCanChat(std::move(chatName)); };
    s.canSee = [](QString chatName, QString username, QString plate) {
        return CheckPermission::checkCanSee(std::move(chatName), std::move(username), std::move(plate));
    };
    s.saveRoom = [](Room room) { return RoomInfoApi::instance().saveRoomToWeb(std::move(room)); };
    s.uploadPicture = [](QString roomName, QString path) {
        return RoomInfoApi::instance().uploadRoomAvatar(std::move(roomName), std::move(path));
    };
    // Itself a coroutine, so keep it free of captures: they would live in the lambda object, not
    // in the coroutine's frame. The local shared pointer holds the picker across the wait.
    s.pickImage = []() -> QCoro::Task<QString> {
        const std::shared_ptr<MediaPicker> picker = PluginRegistry::shared<MediaPicker>();
        // With no picker registered the answer is "", which changePicture treats like a cancelled
        // choice.
        if (!picker)
            co_return QString();
        // The 1024 here and in preparePicture equals RoomInfoPageState::kPictureMaxSide but isn't
        // read from it, so change them together.
        const std::optional<QString> picked = co_await picker->pickImage(1024, 90);
        co_return picked.value_or(QString());
    };
    s.preparePicture = [](QString path) {
        return prepareDesktopImagePath(std::move(path), QStringLiteral("room_avatar"), 1024);
    };
    s.pictureUrl = [](QString path) { return AppConfig::resourceUrl(AppPrefs::serverHostOrDefault(), path); };
    s.avatarUrl = [](QString path) { return AvatarService::resolve(path); };
    return s;
}
