// The chat page's more-panel items: pictures, videos, lectures, share cards and the happiness share; and the
// full-screen previews of pictures and videos.
#include "features/chat/chat_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/network/body_address.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/media_picker.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "features/chat/message_content.h"
#include "features/chat/more_item_model.h"
#include "features/lecture/lecture_body.h"
#include "features/xmpp/xmpp_utils.h"

#include <QDebug>
#include <QPointer>

namespace {

constexpr int kVideoType = 24;
constexpr int kHappyType = 3;
constexpr int kMaxPictureWidth = 1600;
constexpr int kPickQuality = 90;

// Whether the member may send videos: false when the page has no check or the check fails; the page's end still
// stops its caller.
QCoro::Task<bool> maySendVideo(QObject* page, const std::function<QCoro::Task<bool>(int msgType)>& checkCanSend)
{
    if (!checkCanSend)
        co_return false;
    try {
        co_return co_await guarded(page, checkCanSend(kVideoType));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        co_return false;
    }
}

} // namespace

QString ChatPageState::resolveMediaUrl(const QString& path)
{
    return BodyAddress::imageUrl(AppPrefs::serverHostOrDefault(), path).toString();
}

QString ChatPageState::resolveRootUrl(const QString& path)
{
    return BodyAddress::rootUrl(AppPrefs::serverHostOrDefault(), path).toString();
}

// Takes the path out of a body made of key≫value pairs joined by ∯:
// "title≫Trip∯video_path≫/v/a.mp4" gives "/v/a.mp4". A body without the video_path key is taken to
// be the path itself and comes back unchanged.
QString ChatPageState::videoPathOf(const QString& body)
{
    if (!body.contains(QStringLiteral("video_path≫")))
        return body;
    for (const QStringView piece : QStringView(body).split(QStringLiteral("∯"))) {
        // The first ≫ splits key from value, so a value may contain further ones. Pieces with no ≫
        // (-1) or an empty key (0) are skipped.
        const qsizetype at = piece.indexOf(QStringLiteral("≫"));
        if (at <= 0)
            continue;
        if (piece.left(at).trimmed() == QLatin1String("video_path"))
            return piece.mid(at + 1).toString();
    }
    // Reached when the marker is only the tail of another key, as in "my_video_path≫x".
    return body;
}

// The values are told apart by position alone, so the order must stay fixed, and an empty value
// still keeps its place: "5", "" and "7" join as "5--7". The order is the one happyRows shows, row
// by row.
QString ChatPageState::happyBody(const HappyValueItem& item)
{
    return QStringList{item.meaning, item.efficiency, item.value, item.person, item.family,
                       item.friend_, item.help,       item.money, item.hobby}
        .join(QLatin1Char('-'));
}

// Builds three rows of three rings for the dialog, each ring a map with the keys label, value and
// colour. Only the first row has a colour per ring; the other six share blue.
QVariantList ChatPageState::happyRows(const HappyValueItem& item)
{
    const auto ring = [](const QString& label, const QString& value, const QString& colour) {
        return QVariantMap{
            {QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("colour"), colour}};
    };
    const QString blue = QStringLiteral("#0000FF");
    return {
        QVariantList{ring(AppStrings::meaningIndex(), item.meaning, QStringLiteral("#FF0000")),
                     ring(AppStrings::efficiencyIndex(), item.efficiency, QStringLiteral("#FFFF00")),
                     ring(AppStrings::happyIndex(), item.value, QStringLiteral("#00FF00"))},
        QVariantList{ring(AppStrings::personalIndex(), item.person, blue),
                     ring(AppStrings::familyIndex(), item.family, blue),
                     ring(AppStrings::friendshipIndex(), item.friend_, blue)},
        QVariantList{ring(AppStrings::societyIndex(), item.help, blue),
                     ring(AppStrings::financeIndex(), item.money, blue),
                     ring(AppStrings::hobbyIndex(), item.hobby, blue)},
    };
}

// Returns a copy, so the caller's message does not change with the model. An empty id finds
// nothing, even if a message in the model has no id yet.
std::optional<ChatMessage> ChatPageState::messageById(const QString& messageId) const
{
    for (const ChatMessage& m : m_model.messages()) {
        if (m.messageId == messageId && !messageId.isEmpty())
            return m;
    }
    return std::nullopt;
}

// Prefers a file on this machine and falls back to the server address. The queued paths are handed
// along so that own messages still waiting for upload can be looked up locally.
QString ChatPageState::localOrRoot(const QString& path, bool own) const
{
    const ContentPlace place{AppPrefs::serverHostOrDefault(), BodyAddress::appFolders(), m_queuedPaths};
    const MessageContent::Source source = MessageContent::thumbnailSource(path, own, place);
    return source.localFile.isEmpty() ? source.remote : source.localFile;
}

// Three ids have their own flow; the others are looked up among the share cards of MoreItemModel,
// and an id found nowhere just closes the panel. The flows that ask the member something first
// store what they wait for, then emit the request; the matching answer method picks it up.
void ChatPageState::onMoreItemTap(const QString& id)
{
    qDebug().noquote() << "[ChatPage] more item " + id;
    if (id == QLatin1String("img48")) {
        spawn(pickAndSendImage(), QStringLiteral("[ChatPage] picture"));
        return;
    }
    if (id == QLatin1String("lecture48")) {
        hidePanel();
        if (!m_canLecture) {
            showCenteredTip(AppStrings::noSendLecturePermission());
            return;
        }
        // Set before the signal: a directly connected slot may answer during the emit, and
        // answerLectureDialog ignores answers while this is false.
        m_lectureOpen = true;
        emit lectureDialogRequested();
        return;
    }
    if (id == QLatin1String("happy48")) {
        spawn(shareHappy(), QStringLiteral("[ChatPage] happiness share"));
        return;
    }
    for (const MoreItem& item : MoreItemModel::items(m_canLecture)) {
        if (item.id != id)
            continue;
        hidePanel();
        // Stored before the signal for the same reason; answerShareDialog sends exactly this
        // content and type, whatever the dialog displays.
        m_pendingShare = PendingShare{item.shareText, item.shareType};
        emit shareDialogRequested(item.shareText, item.shareImage.isEmpty() ? item.icon : item.shareImage, item.label);
        return;
    }
    hidePanel();
}

QCoro::Task<> ChatPageState::pickAndSendImage()
{
    hidePanel();
    // A member who may not send videos, or whose check failed, skips the choice and goes straight
    // to the picture picker.
    const bool canVideo = co_await maySendVideo(this, m_services.checkCanSend);
    if (canVideo) {
        m_choosingMedia = true;
        emit mediaChoiceRequested();
        co_return;
    }
    co_await pickImageAndSend();
}

void ChatPageState::answerMediaChoice(const QString& choice)
{
    // The exchange lets one request take one answer: a second or unasked answer stops here. Any
    // answer other than "image" or "video" still uses up the request, so it serves as a cancel.
    if (!std::exchange(m_choosingMedia, false))
        return;
    if (choice != QLatin1String("image") && choice != QLatin1String("video"))
        return;
    spawn(pickAfterChoice(choice), QStringLiteral("[ChatPage] media pick"));
}

// The choice is taken by value, because the caller's string may be gone once this coroutine first
// waits. Anything but "image" is handled as video, which relies on the filter in
// answerMediaChoice.
QCoro::Task<> ChatPageState::pickAfterChoice(QString choice)
{
    if (choice == QLatin1String("image")) {
        co_await pickImageAndSend();
        co_return;
    }
    const std::shared_ptr<MediaPicker> picker = PluginRegistry::shared<MediaPicker>();
    if (!picker)
        co_return;
    const std::optional<QString> path = co_await guarded(this, picker->pickVideo());
    // No path or an empty one means nothing was picked, so the flow ends without a tip.
    if (!path || path->isEmpty())
        co_return;
    // One probe for both of the chat's video picks: the lecture dialog's.
    const bool tooLong = co_await guarded(this, chatVideoTooLong(m_services.lectureDialog.videoDurationMs, *path));
    if (tooLong) {
        showCenteredTip(AppStrings::videoTooLong());
        co_return;
    }
    co_await sendVideo(*path);
}

QCoro::Task<> ChatPageState::pickImageAndSend()
{
    const std::shared_ptr<MediaPicker> picker = PluginRegistry::shared<MediaPicker>();
    if (!picker)
        co_return;
    const std::optional<QString> path = co_await guarded(this, picker->pickImage(kMaxPictureWidth, kPickQuality));
    if (path && !path->isEmpty())
        co_await sendImage(*path);
}

// Runs one send with the page busy, and shows its failure as the image-send tip.
QCoro::Task<> ChatPageState::sendVia(std::function<QCoro::Task<>()> send)
{
    beginSend();
    // The send is awaited without guarded, so this pointer has to tell whether the page still
    // exists. If it does not, the outcome is dropped before any member is touched.
    const QPointer<QObject> alive(this);
    std::exception_ptr failure;
    try {
        co_await send();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        showCenteredTip(AppStrings::imageSendFail(errorText(failure)));
    endSend();
}

QCoro::Task<> ChatPageState::sendImage(QString path)
{
    // Without a prepareImage service the picked file is sent as it is.
    QString prepared = path;
    if (m_services.prepareImage)
        prepared = co_await guarded(this, m_services.prepareImage(path));
    if (!m_services.sendImage)
        co_return;
    // Named, not a temporary of the await: GCC 12 frees such temporaries too early.
    std::function<QCoro::Task<>()> send = [this, prepared]() { return m_services.sendImage(m_chatName, prepared); };
    co_await sendVia(std::move(send));
}

QCoro::Task<> ChatPageState::sendVideo(QString path)
{
    // Asked again although pickAndSendImage already did: the picker can stay open for long, and
    // the earlier answer may no longer hold. A refusal here gets a tip, since the member has
    // already chosen a video.
    const bool canVideo = co_await maySendVideo(this, m_services.checkCanSend);
    if (!canVideo) {
        showCenteredTip(AppStrings::noSendVideoPermission());
        co_return;
    }
    if (!m_services.sendVideo)
        co_return;
    std::function<QCoro::Task<>()> send = [this, path]() { return m_services.sendVideo(m_chatName, path); };
    co_await sendVia(std::move(send));
}

void ChatPageState::answerLectureDialog(LectureDialogState* dialog)
{
    // Clears the open state whatever the outcome, so a dialog closed without a result sends
    // nothing and a late second answer is ignored.
    if (!std::exchange(m_lectureOpen, false))
        return;
    if (!dialog || !dialog->result())
        return;
    // The result is copied into the coroutine's parameter, so the send does not depend on the
    // dialog staying alive.
    spawn(sendLectureResult(*dialog->result()), QStringLiteral("[ChatPage] lecture"));
}

QCoro::Task<> ChatPageState::sendLectureResult(LectureResult result)
{
    // A result with an item is a lecture already on the server and goes out as a message body
    // alone. Otherwise it names a local video, and the path must not be empty.
    if (result.item) {
        if (!m_services.sendLectureFromServer)
            co_return;
        const QString body = result.item->toMsgString(result.limitTime);
        // This service takes the body first and the chat name second, unlike the other sends. Both
        // are strings, so the compiler would not notice a swap.
        std::function<QCoro::Task<>()> send = [this, body]() {
            return m_services.sendLectureFromServer(body, m_chatName);
        };
        co_await sendVia(std::move(send));
        co_return;
    }
    if (result.path.isEmpty()) {
        showCenteredTip(AppStrings::lecturePickVideoFirst());
        co_return;
    }
    if (!m_services.sendLecture)
        co_return;
    std::function<QCoro::Task<>()> send = [this, result]() {
        return m_services.sendLecture(m_chatName, result.path, result.limitTime, result.title);
    };
    co_await sendVia(std::move(send));
}

void ChatPageState::answerShareDialog(bool share)
{
    // Taken out on refusal too, so a declined card cannot be sent by a later answer.
    const std::optional<PendingShare> pending = std::exchange(m_pendingShare, std::nullopt);
    if (share && pending)
        spawn(shareCard(pending->content, pending->type), QStringLiteral("[ChatPage] share"));
}

// Serves both the share cards and the happiness share. It does not go through sendVia, so the page
// does not count as busy meanwhile, and success has its own tip.
QCoro::Task<> ChatPageState::shareCard(QString content, int type)
{
    if (!m_services.sendShare)
        co_return;
    try {
        co_await guarded(this, m_services.sendShare(m_chatName, type, content));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        showCenteredTip(AppStrings::sendFail(errorText(std::current_exception())));
        co_return;
    }
    showCenteredTip(AppStrings::shareSuccess());
}

QCoro::Task<> ChatPageState::shareHappy()
{
    hidePanel();
    std::optional<HappyValueItem> latest;
    if (m_services.latestHappy) {
        try {
            latest = co_await guarded(this, m_services.latestHappy(XmppUtils::bareName(AppPrefs::username())));
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            // A failed load ends like an empty one, with the tip that there is no data.
            latest.reset();
        }
    }
    if (!latest) {
        showCenteredTip(AppStrings::noHappyData());
        co_return;
    }
    // The body to send and the rows to show come from the same item, so the member confirms the
    // very values that go out, even if newer ones arrive while the dialog is open.
    m_pendingHappy = happyBody(*latest);
    emit happyDialogRequested(happyRows(*latest));
}

void ChatPageState::answerHappyDialog(bool share)
{
    const std::optional<QString> body = std::exchange(m_pendingHappy, std::nullopt);
    if (share && body)
        spawn(shareCard(*body, kHappyType), QStringLiteral("[ChatPage] happiness share"));
}

void ChatPageState::openImagePreview(const QString& messageId)
{
    const std::optional<ChatMessage> message = messageById(messageId);
    if (!message)
        return;
    const ContentPlace place{AppPrefs::serverHostOrDefault(), BodyAddress::appFolders(), m_queuedPaths};
    // An inOrOut of 1 marks the member's own message, which lets the picture come from a local
    // file when there is one.
    const MessageContent::Source source = MessageContent::pictureSource(message->msg, message->inOrOut == 1, place);
    emit openFullScreenPage(QStringLiteral("ImagePreviewPage"),
                            {{QStringLiteral("url"), source.localFile.isEmpty() ? source.remote : source.localFile}});
}

void ChatPageState::openVideoPreview(const QString& messageId)
{
    const std::optional<ChatMessage> message = messageById(messageId);
    if (!message)
        return;
    if (message->type() == ChatMessageType::lecture) {
        const qint64 limit = lectureLimitTimeFromMsg(message->msg);
        // A limit of 0 or less never expires. Otherwise the limit is in the clock's milliseconds:
        // a limit of 5000 still opens at 5000 and is refused from 5001 on.
        if (limit > 0 && limit < Clock::instance().nowMs()) {
            showCenteredTip(AppStrings::lectureExpiredDescribe());
            return;
        }
    }
    // A lecture's body holds several fields, so the path is taken out first; a plain video body
    // passes through unchanged.
    const QString url = localOrRoot(videoPathOf(message->msg), message->inOrOut == 1);
    emit openFullScreenPage(QStringLiteral("VideoPreviewPage"), {{QStringLiteral("url"), url}});
}
