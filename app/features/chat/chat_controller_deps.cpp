/*
 * Binds the chat controller's dependencies to the app's real services. Small adapters forward the
 * offline queries, member look-ups and push listeners to shared instances, and forApp gathers them
 * with the stores and a few callbacks into one struct. The adapters are static, so the raw
 * pointers in that struct stay valid after forApp returns, and every struct it makes shares the
 * same adapters.
 */
#include "features/chat/chat_controller_deps.h"

#include "core/network/media_cache_cleanup.h"
#include "core/network/network_monitor.h"
#include "core/storage/app_prefs.h"
#include "features/chat/avatar_service.h"
#include "features/chat/chat_api.h"
#include "features/chat/chat_media_queue.h"
#include "features/chat/chat_msg_dao.h"
#include "features/contacts/contact_dao.h"
#include "features/login/account_logout.h"
#include "features/login/user_avatar_sync.h"
#include "features/login/user_score_sync.h"
#include "features/media/video_engines.h"
#include "features/media/video_thumbnailer.h"

namespace {

// Both calls hand back the API's task directly, so results and errors reach the awaiting caller
// unchanged.
class ApiOfflineServer final : public ChatOfflineServer {
public:
    QCoro::Task<QList<ChatMessage>> getOffLineChats(qint64 beginTime, qint64 endMsgTime, QString msgIds) override
    {
        return ChatApi::instance().getOffLineChats(beginTime, endMsgTime, std::move(msgIds));
    }
    QCoro::Task<QList<ChatMessage>> checkLeakMsgs(qint64 beginTime, QString msgIds) override
    {
        return ChatApi::instance().checkLeakMsgs(beginTime, std::move(msgIds));
    }
};

// Member records through the avatar service: shared in-flight look-ups, memory, the member store, then the server.
class ServiceMemberDirectory final : public ChatMemberDirectory {
public:
    QCoro::Task<std::optional<User>> userOf(QString username) override
    {
        return AvatarService::instance().userOf(std::move(username));
    }
    QCoro::Task<QString> userAvatarOf(QString username) override
    {
        return AvatarService::instance().userAvatarOf(std::move(username));
    }
    QCoro::Task<> refreshUser(QString username) override
    {
        co_await AvatarService::instance().refreshUser(std::move(username));
    }
};

// The score listener is a shared instance while the avatar listener belongs to this object. They
// detach separately so that the controller can log a failure of one and still detach the other.
class AppPushSyncs final : public ChatPushSyncs {
public:
    void attach(XmppService& service) override
    {
        UserScoreSync::instance().attach(&service);
        m_avatars.attach(&service);
    }
    QCoro::Task<> detachScore() override { return UserScoreSync::instance().detach(); }
    QCoro::Task<> detachAvatar() override { return m_avatars.detach(); }

private:
    // A pushed avatar goes to the avatar service, the same one that answers the member look-ups
    // above, rather than to the controller.
    UserAvatarSync m_avatars{
        [](QString username, QString avatar) { return AvatarService::instance().applyRemoteAvatar(username, avatar); }};
};

} // namespace

ChatControllerDeps ChatControllerDeps::forApp(XmppService* service)
{
    // Built on the first call and kept for the life of the process; the struct only borrows them
    // and must not delete them.
    static ApiOfflineServer server;
    static ServiceMemberDirectory members;
    static AppPushSyncs pushSyncs;
    ChatControllerDeps deps;
    deps.service = service;
    deps.store = &ChatMsgDao::instance();
    deps.contacts = &ContactDao::instance();
    deps.server = &server;
    deps.uploader = &ChatApi::instance();
    deps.network = &appNetworkStatus();
    deps.members = &members;
    deps.pushSyncs = &pushSyncs;
    deps.startNetworkMonitor = [] { NetworkMonitor::instance()->start(); };
    deps.clearMediaCaches = &clearAllMediaCaches;
    deps.logoutPrefs = &AppPrefs::logout;
    // This leads back into the controller: the log-out runs the stop hooks, among them
    // stopForLogout, while forcedLogout is awaiting this task.
    deps.leaveAfterOtherLogin = [] { return AccountLogout::instance().logout(LogoutReason::OtherLogin); };
    deps.makeThumbnail = [](QString videoPath) {
        return VideoThumbnailer::make(std::move(videoPath), VideoThumbnailer::defaultFolder());
    };
    deps.videoDurationMs = [](QString videoPath) { return VideoEngines::durationOf(std::move(videoPath)); };
    return deps;
}
