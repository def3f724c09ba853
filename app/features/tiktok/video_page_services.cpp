/*
 * Connects the slots used by the short-video pages to the app's controllers, services, caches and
 * preferences. Pages call the slots and never these classes through this table directly, so a test
 * can fill a table of its own. The lambdas capture nothing and look up their target when called,
 * not while the table is built.
 */
#include "features/tiktok/video_page_services.h"

#include "core/debug_log/log_file.h"
#include "core/network/video_cache_io.h"
#include "core/storage/app_prefs.h"
#include "features/chat/avatar_service.h"
#include "features/contacts/report_service.h"
#include "features/main/app_controllers.h"
#include "features/media/video_engines.h"
#include "features/media/video_thumbnailer.h"
#include "features/tiktok/tiktok_controller.h"

VideoPageServices VideoPageServices::forApp()
{
    VideoPageServices s;
    s.controller = [] { return AppControllers::instance().tikTok(); };
    // The leading :: is needed: inside this member function the bare name would find the slot of
    // the same name instead of the free function. The same holds for discardCachedVideo and
    // logToFile below.
    s.prepareVideoPlayback = [](QString url) { return ::prepareVideoPlayback(url); };
    s.discardCachedVideo = [](QString url) { ::discardCachedVideo(url); };
    s.createEngine = [](QString file, QString url, bool loop, double volume) {
        return VideoEngines::create(std::move(file), std::move(url), loop, volume);
    };
    s.durationOf = [](QString path) { return VideoEngines::durationOf(std::move(path)); };
    s.makeCover = [](QString path) { return VideoThumbnailer::makeCover(std::move(path)); };
    // Not a coroutine itself: like the other asynchronous slots it hands back the task of the
    // function it calls, so the caller awaits that task directly.
    s.videoTypes = [] { return TikTokApi::instance().getVideoTypes(); };
    s.publishVideo = [](VideoPublication publication, std::function<void(double)> onProgress) {
        return TikTokApi::instance().publishVideo(std::move(publication), std::move(onProgress));
    };
    s.userTikToks = [](QString username) { return TikTokApi::instance().getUserTikToks(std::move(username)); };
    s.memberProfile = [](QString username) { return StoryApi::instance().getUserFromWeb(std::move(username)); };
    s.avatarOf = [](QString username) { return AvatarService::instance().userAvatarOf(std::move(username)); };
    s.isBlocked = [](QString username) { return AppPrefs::isBlocked(username); };
    s.block = [](QString username) { return AppPrefs::addBlockedUser(std::move(username)); };
    s.unblock = [](QString username) { return AppPrefs::removeBlockedUser(std::move(username)); };
    s.submitReport = [](QString reason, QString username) {
        return ReportService::shared().submitReport(std::move(reason), std::move(username));
    };
    s.notifyBlock = [](bool blocked, QString username) {
        return ReportService::shared().notifyBlock(blocked, std::move(username));
    };
    // This and the two slots below ask AppPrefs again on each call, so no value from the time of
    // wiring is held.
    s.username = [] { return AppPrefs::username(); };
    s.storedAvatar = [] { return AppPrefs::avatar(); };
    s.storedNickname = [] { return AppPrefs::nickname(); };
    s.logToFile = [](const QString& line) { ::logToFile(line); };
    return s;
}
