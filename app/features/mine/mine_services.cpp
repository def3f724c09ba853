/*
 * Binds the slots of MineServices to the app's preferences, network calls, media caches and
 * router. The value slots read their source at the moment they are called, so nothing here goes
 * stale when the account or the country changes.
 */
#include "features/mine/mine_services.h"

#include "core/debug_log/log_file.h"
#include "core/l10n/desktop_variant.h"
#include "core/network/media_cache_cleanup.h"
#include "core/router/app_router.h"
#include "core/storage/app_prefs.h"
#include "features/login/account_logout.h"
#include "features/mine/mine_api.h"

MineServices MineServices::forApp()
{
    MineServices s;
    s.heldPassword = [] { return AppPrefs::password(); };
    s.signedInAccount = [] { return AppPrefs::isLogined() ? AppPrefs::username() : QString(); };
    s.changePassword = [](QString password) { return MineApi::changePassword(std::move(password)); };
    s.cacheSize = [] { return measureMediaCaches(); };
    s.clearCaches = [] { return removeAllMediaCaches(); };
    s.country = [] { return AppPrefs::country(); };
    s.logout = [] { return AccountLogout::instance().logout(LogoutReason::Member); };
    s.switchServer = [](QString host) { return AccountLogout::instance().switchServer(std::move(host)); };
    s.blockedUsers = [] { return AppPrefs::blockedUsers(); };
    s.listenBlocked = [](QObject* context, std::function<void()> onChange) {
        // context is the receiver, so Qt drops the connection with it. A second call adds a second
        // connection, and both callbacks then run on a change.
        QObject::connect(&AppPrefs::blockedNotifier(), &BlockedUsersNotifier::valueChanged, context,
                         [onChange = std::move(onChange)] { onChange(); });
    };
    s.isPhoneStyleBuild = [] { return DesktopVariant::isWindowsSBuild(); };
    // Without the leading :: the name would mean the slot of this struct, not the free function.
    s.logToFile = [](const QString& line) { ::logToFile(line); };
    s.location = [] { return AppRouter::instance().location(); };
    return s;
}
