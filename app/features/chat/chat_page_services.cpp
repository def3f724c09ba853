#include "features/chat/chat_page_services.h"

#include "features/chat/avatar_service.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_msg_dao.h"
#include "features/contacts/contact_api.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/user_dao.h"
#include "features/main/app_controllers.h"
#include "features/media/module_voice_recorder.h"
#include "features/permission/check_permission.h"
#include "features/permission/permission_version.h"
#include "features/story/story_api.h"

ChatPageServices ChatPageServices::forApp()
{
    ChatPageServices s;
    s.messagesOf = [](QString chatName) { return AppControllers::instance().chat()->messagesOf(chatName); };
    s.queuedLocalPaths = []() -> QCoro::Task<QStringList> {
        ChatMsgDao& store = ChatMsgDao::instance();
        if (!store.isOpen())
            co_return QStringList();
        co_return co_await store.pendingLocalPaths();
    };
    s.peerAvatarOf = [](QString chatName) { return AppControllers::instance().chat()->peerAvatarOf(chatName); };
    s.listenChat = [](QObject* context, std::function<void()> onChange) {
        return QObject::connect(AppControllers::instance().chat(), &ChatController::changed, context,
                                std::move(onChange));
    };
    s.markRead = [](QString chatName) { return AppControllers::instance().chat()->openConversation(chatName); };
    s.retryFailedMessage = [](ChatMessage message) {
        return AppControllers::instance().chat()->retryFailedMessage(std::move(message));
    };
    s.sendText = [](QString chatName, QString text) {
        return AppControllers::instance().chat()->sendText(std::move(chatName), std::move(text));
    };
    s.sendVoice = [](QString chatName, QString path, QString seconds) {
        return AppControllers::instance().chat()->sendVoice(std::move(chatName), std::move(path), std::move(seconds));
    };
    s.makeRecorder = [] { return std::make_shared<ModuleVoiceRecorder>(); };
    s.checkCanChat = &CheckPermission::checkCanChat;
    s.checkCanSend = &CheckPermission::checkCanSend;
    s.checkCanSee = &CheckPermission::checkCanSee;
    s.listenPermissionVersion = [](QObject* context, std::function<void()> onChange) {
        return QObject::connect(&PermissionVersion::instance(), &PermissionVersion::changed, context,
                                std::move(onChange));
    };
    s.profileOf = [](QString username) -> QCoro::Task<User> {
        const MemberProfile profile = co_await StoryApi::instance().getUserFromWeb(username);
        co_return profile.user;
    };
    s.userOf = [](QString username) { return AvatarService::instance().userOf(std::move(username)); };
    s.refreshUser = [](QString username) -> QCoro::Task<> {
        co_await AvatarService::instance().refreshUser(std::move(username));
    };
    s.storedScore = [](QString username) -> QCoro::Task<std::optional<qint64>> {
        co_await UserDao::instance().open();
        const std::optional<User> user = co_await UserDao::instance().getUser(username);
        co_return user ? std::optional<qint64>(user->score) : std::nullopt;
    };
    s.roomsFromWeb = [] { return ContactApi::instance().getRoomsFromWeb(); };
    s.contacts = &ContactDao::instance();
    return s;
}
