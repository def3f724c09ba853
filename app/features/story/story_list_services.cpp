/*
 * Binds the slots of the story list's service table to the app's singletons. The lambdas look
 * their singleton up when they are called rather than when the table is built, so the next call
 * sees a controller or user name that has changed since.
 */
#include "features/story/story_list_services.h"

#include "core/storage/app_prefs.h"
#include "features/chat/chat_controller.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/user_dao.h"
#include "features/main/app_controllers.h"
#include "features/permission/check_permission.h"
#include "features/permission/permission_version.h"
#include "features/story/story_upload_queue.h"

namespace {

QCoro::Task<QList<Room>> openedRooms(QString owner)
{
    // The store must be open before the rooms are read. The owner is a by-value parameter, so it
    // survives this suspension.
    co_await ContactDao::instance().open();
    co_return co_await ContactDao::instance().getAllRooms(std::move(owner));
}

} // namespace

StoryListServices StoryListServices::forApp()
{
    StoryListServices s;
    s.controller = [] { return AppControllers::instance().story(); };
    s.username = [] { return AppPrefs::username(); };
    s.canSee = [](QString chatName, QString username, QString key) {
        return CheckPermission::checkCanSee(std::move(chatName), std::move(username), std::move(key));
    };
    s.listenPermissionVersion = [](QObject* context, std::function<void()> onChange) {
        // Tying the connection to context makes Qt drop it when context is destroyed, so onChange
        // is not called after that. The returned handle allows an earlier disconnect.
        return QObject::connect(&PermissionVersion::instance(), &PermissionVersion::changed, context,
                                [onChange = std::move(onChange)] { onChange(); });
    };
    s.retryNow = [](QString pendingId) { return StoryUploadQueue::instance().retryNow(std::move(pendingId)); };
    s.users = [] { return UserDao::instance().getAllUsers(); };
    s.rooms = &openedRooms;
    s.canChat = &CheckPermission::checkCanChat;
    s.isBlocked = [](QString username) { return AppPrefs::isBlocked(username); };
    s.sendShare = [](QString chatName, qint64 msgType, QString body) {
        return AppControllers::instance().chat()->sendShare(std::move(chatName), msgType, std::move(body));
    };
    return s;
}
