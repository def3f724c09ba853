/*
 * Connects the chat page to the running app by filling a table of callable slots, so the page
 * itself names no controller, store or server call. Most slots forward their arguments to a shared
 * instance and hand its task back; a few are small coroutines that open a store, load data first
 * or reshape a result. The shared objects behind the lambdas are looked up at each call, while the
 * contact store, the media saver and the lecture dialog's services are set when the table is
 * built. The folders for voice clips and waiting videos are left empty, which selects their
 * default.
 */
#include "features/chat/chat_page_services.h"

#include "core/imaging/image_compress.h"
#include "core/network/body_address.h"
#include "core/network/http_download.h"
#include "features/abo/abo_controller.h"
#include "features/chat/avatar_service.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_msg_dao.h"
#include "features/contacts/contact_api.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/report_service.h"
#include "features/chat/media_saver_io.h"
#include "features/contacts/user_dao.h"
#include "features/main/app_controllers.h"
#include "features/media/module_voice_recorder.h"
#include "features/permission/check_permission.h"
#include "features/permission/permission_version.h"
#include "features/story/story_api.h"

namespace {

// A save waits 15 s for the server and 60 s through a silence; pictures stop at 20 MiB, videos at 1 GiB.
constexpr HttpDownload::Limits kSavePictureLimits{15'000, 60'000, BodyAddress::kMaxPictureBytes};
// The qint64 factor makes the whole product 64-bit. 1024 cubed is 1073741824, which an int still
// holds, but twice that would overflow one.
constexpr HttpDownload::Limits kSaveVideoLimits{15'000, 60'000, qint64(1024) * 1024 * 1024};

} // namespace

ChatPageServices ChatPageServices::forApp()
{
    ChatPageServices s;
    s.messagesOf = [](QString chatName) { return AppControllers::instance().chat()->messagesOf(chatName); };
    s.queuedLocalPaths = []() -> QCoro::Task<QStringList> {
        ChatMsgDao& store = ChatMsgDao::instance();
        // A store that is not open yields an empty list instead of an error, so the page simply
        // knows of no queued files.
        if (!store.isOpen())
            co_return QStringList();
        co_return co_await store.pendingLocalPaths();
    };
    s.peerAvatarOf = [](QString chatName) { return AppControllers::instance().chat()->peerAvatarOf(chatName); };
    s.listenChat = [](QObject* context, std::function<void()> onChange) {
        // With context as the receiver, Qt drops the connection when that object is destroyed; the
        // returned handle allows an earlier disconnect.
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
    // Each call makes a new recorder; the caller shares its ownership.
    s.makeRecorder = [] { return std::make_shared<ModuleVoiceRecorder>(); };
    s.checkCanChat = &CheckPermission::checkCanChat;
    s.checkCanSend = &CheckPermission::checkCanSend;
    s.checkCanSee = &CheckPermission::checkCanSee;
    s.listenPermissionVersion = [](QObject* context, std::function<void()> onChange) {
        return QObject::connect(&PermissionVersion::instance(), &PermissionVersion::changed, context,
                                std::move(onChange));
    };
    // The slots that are coroutines take what they need as parameters and capture nothing. A
    // captured value would live in the lambda object, which may be gone when the coroutine
    // resumes.
    s.profileOf = [](QString username) -> QCoro::Task<User> {
        const MemberProfile profile = co_await StoryApi::instance().getUserFromWeb(username);
        co_return profile.user;
    };
    s.userOf = [](QString username) { return AvatarService::instance().userOf(std::move(username)); };
    s.refreshUser = [](QString username) -> QCoro::Task<> {
        co_await AvatarService::instance().refreshUser(std::move(username));
    };
    s.storedScore = [](QString username) -> QCoro::Task<std::optional<qint64>> {
        // The store has to be open before it is read, so the open is awaited on each call.
        co_await UserDao::instance().open();
        const std::optional<User> user = co_await UserDao::instance().getUser(username);
        // Keeps an unknown member (no value) apart from one whose stored score is 0. The explicit
        // optional is needed because a qint64 and nullopt have no common type for the conditional.
        co_return user ? std::optional<qint64>(user->score) : std::nullopt;
    };
    s.roomsFromWeb = [] { return ContactApi::instance().getRoomsFromWeb(); };
    s.contacts = &ContactDao::instance();

    s.sendImage = [](QString chatName, QString path) {
        return AppControllers::instance().chat()->sendImage(std::move(chatName), std::move(path));
    };
    s.sendVideo = [](QString chatName, QString path) {
        return AppControllers::instance().chat()->sendVideo(std::move(chatName), std::move(path));
    };
    s.sendLecture = [](QString chatName, QString path, qint64 limitTime, QString title) {
        return AppControllers::instance().chat()->sendLecture(std::move(chatName), std::move(path), limitTime,
                                                              std::move(title));
    };
    s.sendLectureFromServer = [](QString body, QString chatName) {
        return AppControllers::instance().chat()->sendLectureFromServer(std::move(body), std::move(chatName));
    };
    s.sendShare = [](QString chatName, qint64 msgType, QString body) {
        return AppControllers::instance().chat()->sendShare(std::move(chatName), msgType, std::move(body));
    };
    s.prepareImage = [](QString path) { return prepareDesktopImagePath(std::move(path), QStringLiteral("chat")); };
    // The dashboard is loaded first, because latest is a plain lookup made after it. The
    // controller pointer is held across the wait, so the controller must outlive the load. An
    // exception from the load passes to shareHappy, which shows it as no data.
    s.latestHappy = [](QString username) -> QCoro::Task<std::optional<HappyValueItem>> {
        AboController* abo = AppControllers::instance().abo();
        co_await abo->loadDashboard(username);
        co_return abo->latest(username);
    };
    s.submitReport = [](QString reason, QString username, QString messageText) {
        return ReportService::shared().submitReport(std::move(reason), std::move(username), std::move(messageText));
    };
    s.checkCanSave = &CheckPermission::checkCanSave;
    // A picture is returned whole in memory, hence the small cap; a video goes to the given path,
    // so its far larger cap does not become one byte array.
    s.downloadBytes = [](QUrl url) { return HttpDownload::toBytes(nullptr, std::move(url), kSavePictureLimits); };
    s.downloadFile = [](QUrl url, QString path) -> QCoro::Task<> {
        co_await HttpDownload::toFile(std::move(url), std::move(path), kSaveVideoLimits);
    };
    // Made once per table and shared by all copies of it, whereas contacts is only a borrowed
    // pointer to the shared store.
    s.mediaSaver = std::make_shared<MediaSaverImpl>();
    s.lectureDialog = LectureDialogServices::forApp();
    return s;
}
