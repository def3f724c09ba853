/*
 * Connects the member page's slots to the app's stores and services. Profile, permission and
 * dictionary slots feed the page's load, while the block slots divide the work between local
 * preferences, the report service, the chat store and the video feed. The slots capture nothing
 * and fetch their targets when called, so the struct can be copied freely and owns none of them.
 */
#include "features/user_detail/user_info_services.h"

#include "core/config/app_config.h"
#include "core/dict/dict_service.h"
#include "core/l10n/ui_style_controller.h"
#include "core/storage/app_prefs.h"
#include "features/chat/chat_msg_dao.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/report_service.h"
#include "features/main/app_controllers.h"
#include "features/permission/check_permission.h"

UserInfoServices UserInfoServices::forApp()
{
    UserInfoServices s;
    s.openStore = [] { return ContactDao::instance().open(); };
    s.fetchProfile = [](QString username) { return StoryApi::instance().getUserFromWeb(std::move(username)); };
    s.canChat = [](QString chatName) { return CheckPermission::checkCanChat(std::move(chatName)); };
    s.canSee = [](QString chatName, QString username, QString key) {
        return CheckPermission::checkCanSee(std::move(chatName), std::move(username), std::move(key));
    };
    s.preloadDictionaries = [] { return DictService::instance().preload(); };
    s.dictionaryLabel = [](QString dictionary, QString code) {
        return DictService::instance().label(dictionary, code);
    };
    // Reads the same preferences that the next two slots change, so a finished block or unblock
    // shows at the next query.
    s.isBlocked = [](QString username) { return AppPrefs::isBlocked(username); };
    s.block = [](QString username) { return AppPrefs::addBlockedUser(std::move(username)); };
    s.unblock = [](QString username) { return AppPrefs::removeBlockedUser(std::move(username)); };
    s.notifyBlock = [](bool blocked, QString username) {
        return ReportService::shared().notifyBlock(blocked, std::move(username));
    };
    s.submitReport = [](QString reason, QString username) {
        return ReportService::shared().submitReport(std::move(reason), std::move(username));
    };
    // A coroutine of its own because the store must be open before the deletion. username is a
    // by-value parameter and so lives in the coroutine's frame across both awaits.
    s.deleteConversation = [](QString username) -> QCoro::Task<> {
        ChatMsgDao& dao = ChatMsgDao::instance();
        co_await dao.open();
        co_await dao.deleteConversation(username);
    };
    s.removeVideosOf = [](QString username) { AppControllers::instance().tikTok()->removeVideosOf(username); };
    // The host is read at each call, so a changed server setting applies to the next address
    // built.
    s.avatarUrl = [](QString path) { return AppConfig::resourceUrl(AppPrefs::serverHostOrDefault(), path); };
    s.desktopWide = [](int windowWidth) {
        // Both conditions must hold: in the desktop layout 900 counts as wide and 899 does not,
        // and without that layout no width does.
        return UiStyleController::instance()->usesDesktopLayout() && windowWidth >= 900;
    };
    return s;
}
