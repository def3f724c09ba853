/*
 * Fills the main shell's service slots with the app's real features and keeps the result as one
 * shared set. The slots are plain function pointers or lambdas without captures, which look up
 * controllers and stored account values when they are called. Building the set therefore reads no
 * account and touches no chat.
 */
#include "features/main/main_shell_services.h"

#include "core/debug_log/log_file.h"
#include "core/storage/app_prefs.h"
#include "core/storage/db_migrator.h"
#include "core/utils/async.h"
#include "features/login/account_logout.h"
#include "features/main/app_controllers.h"
#include "features/login/login_api.h"
#include "features/permission/check_permission.h"
#include "features/permission/permission_version.h"
#include "features/tiktok/tiktok_controller.h"
#include "features/update/update_service.h"

namespace {

MainShellServices defaults()
{
    MainShellServices s;
    s.checkUpdate = &UpdateService::checkOnMount;
    // The parameters are taken by value because the coroutine keeps them across the wait;
    // references could dangle once the caller's strings are gone.
    s.checkAccount = [](QString account, QString password, QString resource) -> QCoro::Task<AccountCheckAnswer> {
        const LoginApiResult answer = co_await LoginApi::checkAccount(account, password, resource);
        co_return AccountCheckAnswer{answer.result, static_cast<int>(answer.locked)};
    };
    s.refreshSelfPerm = [](qint64 minIntervalMs) {
        spawn(CheckPermission::refreshSelfPerm(minIntervalMs), QStringLiteral("[MainShell] permission refresh"));
    };
    s.listenPermissionVersion = [](QObject* context, std::function<void()> onRise) {
        // With context as receiver, Qt drops the connection when that object is destroyed, so
        // onRise cannot run on a dead shell.
        return QObject::connect(&PermissionVersion::instance(), &PermissionVersion::changed, context, std::move(onRise));
    };
    s.isSelfLocked = &CheckPermission::isSelfLocked;
    s.migrateDatabases = &DbMigrator::migrateIfNeeded;
    s.chatController = [] { return AppControllers::instance().chat(); };
    // Needs a non-null chat, as startChat does; the shell tests the pointer before either call.
    s.unreadCount = [](ChatController* chat) { return chat->getAllUnreadCount(); };
    s.startChat = [](ChatController* chat) { return chat->ensureStarted(); };
    s.setVideoTabVisible = [](bool visible) { AppControllers::instance().tikTok()->setTabVisible(visible); };
    s.logToFile = &logToFile;
    // The one log-out path: chat stops for the old account before the account data goes. It leads to the login
    // page itself, so `navigate` stays empty: a second move would build that page twice.
    s.logout = [] { return AccountLogout::instance().logout(LogoutReason::Locked); };
    s.account = [] {
        return ShellAccount{AppPrefs::zone(), AppPrefs::mobile(), AppPrefs::password().value_or(QString()),
                            AppPrefs::getOrCreateResource()};
    };
    return s;
}

} // namespace

MainShellServices& MainShellServices::shared()
{
    static MainShellServices services = defaults();
    return services;
}
