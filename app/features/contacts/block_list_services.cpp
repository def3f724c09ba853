/*
 * Connects the block list page to the stored preferences, the member records and the report
 * service.
 */
#include "features/contacts/block_list_services.h"

#include "core/storage/app_prefs.h"
#include "features/chat/avatar_service.h"
#include "features/contacts/report_service.h"

BlockListServices BlockListServices::forApp()
{
    BlockListServices services;
    services.blockedUsers = [] { return AppPrefs::blockedUsers(); };
    services.userOf = [](QString username) { return AvatarService::instance().userOf(std::move(username)); };
    // Captures nothing and takes the name by value, so the coroutine needs nothing from the page
    // while it waits.
    services.unblock = [](QString username) -> QCoro::Task<> {
        co_await AppPrefs::removeBlockedUser(username);
        co_await ReportService::shared().notifyBlock(false, username);
    };
    return services;
}
