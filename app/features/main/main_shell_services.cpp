#include "features/main/main_shell_services.h"

#include "core/debug_log/log_file.h"
#include "core/router/app_router.h"
#include "core/storage/app_prefs.h"
#include "features/main/app_controllers.h"
#include "features/tiktok/tiktok_controller.h"

namespace {

MainShellServices defaults()
{
    MainShellServices s;
    s.chatController = [] { return AppControllers::instance().chat(); };
    s.unreadCount = [](ChatController* chat) { return chat->getAllUnreadCount(); };
    s.startChat = [](ChatController* chat) { return chat->ensureStarted(); };
    s.setVideoTabVisible = [](bool visible) { AppControllers::instance().tikTok()->setTabVisible(visible); };
    s.navigate = [](const QString& location) { AppRouter::instance().go(location); };
    s.logToFile = &logToFile;
    s.logout = &AppPrefs::logout;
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
