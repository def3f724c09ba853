/*
 * Uploads chat media and sends the results as messages, working from a stored queue. Items enter
 * through enqueue() or retryMessage(), and runPass() starts drain(), which takes due items one at
 * a time through process(). New items, the timer, a returning network, an activated app and a new
 * connection all ask for a pass, and m_busy keeps passes from overlapping. Failed items wait
 * longer and longer until giveUp(). start() must run before the timer and events work; after
 * dispose() no new pass begins.
 */
#include "features/chat/chat_media_queue.h"

#include "core/network/network_monitor.h"
#include "core/utils/async.h"
#include "features/lecture/lecture_body.h"
#include "features/lecture/models/lecture_item.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr qint64 kPicture = 7;
constexpr qint64 kVoice = 8;
constexpr qint64 kVideo = 24;
constexpr qint64 kLecture = 25;

// A web address means the media is already uploaded, so it is not local. A "blob:" address is
// accepted without a look at the disk, because it is not a file path.
bool isLocalFile(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return false;
    if (path.startsWith(QLatin1String("blob:")))
        return true;
    return QFileInfo::exists(path);
}

void cleanupThumb(const QString& thumbPath)
{
    // Only thumbnails the app made in a cache folder are its own to remove.
    if (thumbPath.isEmpty() || !thumbPath.contains(QLatin1String("cache")) || !QFileInfo::exists(thumbPath))
        return;
    QFile::remove(thumbPath);
}

class MonitorNetworkStatus final : public ChatNetworkStatus {
public:
    bool isOnline() const override { return NetworkMonitor::instance()->online(); }
    void refreshNow() override
    {
        // The lambda captures nothing on purpose: the lambda object is gone after this statement,
        // while its coroutine may still be running, and captures would be gone with it.
        spawn([]() -> QCoro::Task<> { co_await NetworkMonitor::instance()->refresh(true); }(),
              QStringLiteral("[MediaQueue] network refresh"));
    }
    QMetaObject::Connection onChanged(QObject* context, std::function<void()> fn) override
    {
        return QObject::connect(NetworkMonitor::instance(), &NetworkMonitor::onlineChanged, context,
                                [fn = std::move(fn)](bool) { fn(); });
    }
};

} // namespace

ChatNetworkStatus& appNetworkStatus()
{
    // Created at the first call and kept until the program ends, so a queue may go on using the
    // reference.
    static MonitorNetworkStatus status;
    return status;
}

ChatMediaQueue::ChatMediaQueue(ChatMediaQueueDeps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    Q_ASSERT(m_deps.store && m_deps.uploader && m_deps.sender && m_deps.host && m_deps.network);
    Q_ASSERT(m_deps.currentAccount);
    // Fixed for the life of the queue. mayRun() compares it with the current account, so that
    // items of one account are not sent under another.
    m_account = m_deps.currentAccount();
}

ChatMediaQueue::~ChatMediaQueue() { dispose(); }

// Repeated calls do nothing, which lets sendQueued() call it on each send. A disposed queue cannot
// be started again.
void ChatMediaQueue::start()
{
    if (m_started || m_stopped)
        return;
    m_started = true;
    // Without a GUI application the cast gives null, and the queue runs without app state events.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_lifecycleConnection = connect(app, &QGuiApplication::applicationStateChanged, this,
                                        [this](Qt::ApplicationState s) { didChangeAppLifecycleState(s); });
    }
    m_networkConnection = m_deps.network->onChanged(this, [this] { onNetworkChanged(); });
    m_timer = Clock::instance().periodic(kTickMs, this, [this] { runPass(); });
    runPass();
}

// Ends the triggers but does not cut off a pass in progress; that one stops at its next mayRun()
// test.
void ChatMediaQueue::dispose()
{
    m_stopped = true;
    m_timer.cancel();
    disconnect(m_networkConnection);
    disconnect(m_lifecycleConnection);
}

QCoro::Task<> ChatMediaQueue::enqueue(ChatPendingItem item)
{
    // Stored before the pass is asked for, since drain() works from the store alone. If a pass is
    // already busy, it meets the item when it next reads the due ones.
    co_await guarded(this, m_deps.store->savePending(std::move(item)));
    emit changed();
    runPass();
}

void ChatMediaQueue::onConnected() { runPass(); }

void ChatMediaQueue::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || m_stopped)
        return;
    // The pass below goes by the state known so far. If the refresh then finds a change,
    // onNetworkChanged() asks for another pass.
    m_deps.network->refreshNow();
    runPass();
}

void ChatMediaQueue::onNetworkChanged()
{
    if (!online())
        return;
    // Shortens only the wait after later failures; items already stored keep the attempt time they
    // have.
    m_backoffMs = kFirstBackoffMs;
    runPass();
}

// False means that the message has no local media to upload, and retryFailedMessage() then sends
// its body directly. Otherwise the old entry is replaced by a fresh one, so earlier failures do
// not count against the new try.
QCoro::Task<bool> ChatMediaQueue::retryMessage(ChatMessage message)
{
    std::optional<ChatPendingItem> item = pendingFromMessage(message);
    if (!item)
        co_return false;
    co_await guarded(this, m_deps.store->deletePending(item->id));
    co_await guarded(this, m_deps.store->savePending(*item));
    // If the id were left here, drain() would take the new item for one already sent and merely
    // delete it.
    m_sentIds.remove(item->id);
    co_await guarded(this, m_deps.host->updateState(message.chatName, message.messageId, 2));
    co_await guarded(this, m_deps.host->reloadList());
    emit changed();
    runPass();
    co_return true;
}

bool ChatMediaQueue::online() const { return m_deps.network->isOnline(); }

// Asked again after awaits, because both the stop flag and the account can change during a
// suspension.
bool ChatMediaQueue::mayRun() const { return !m_stopped && m_deps.currentAccount() == m_account; }

void ChatMediaQueue::runPass()
{
    if (m_busy || !mayRun() || !online())
        return;
    spawn(drain(), QStringLiteral("[MediaQueue]"));
}

// Reads the due items anew for each turn and takes the first, so items added or postponed
// meanwhile are respected. An item that failed online is moved to a later time, which lets the
// next one have its turn.
QCoro::Task<> ChatMediaQueue::drain()
{
    // The same test as in runPass(), so there is one pass at a time however drain() is started.
    if (m_busy || !mayRun() || !online())
        co_return;
    m_busy = true;
    std::exception_ptr error;
    try {
        co_await guarded(this, m_deps.store->open());
        while (mayRun()) {
            const QList<ChatPendingItem> due = co_await guarded(this, m_deps.store->duePending());
            if (due.isEmpty() || !mayRun())
                break;
            const ChatPendingItem& item = due.first();
            if (item.sent || m_sentIds.contains(item.id)) {
                // Its stanza already went out; only the row is left to remove.
                co_await guarded(this, m_deps.store->deletePending(item.id));
                m_sentIds.remove(item.id);
                continue;
            }
            const Outcome outcome = co_await guarded(this, process(item));
            // In these cases the item stays due. Without the break, the loop would pick it up
            // again at once and spin until the connection returned.
            if (outcome == Outcome::waitingForConnection || outcome == Outcome::stopped || !online())
                break;
        }
    } catch (const OwnerGone&) {
        throw; // the queue is gone: touch nothing
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        qWarning().noquote() << "[MediaQueue] drain error: " + errorText(error);
    // Reached after ordinary errors too; left set, the flag would block each later pass.
    m_busy = false;
}

// Can pick up where an earlier try ended: an uploaded item starts at the send, with the body kept
// in its content. Errors from upload or send are counted as failures, while a missing connection
// or a stop leaves the retry count as it is.
QCoro::Task<ChatMediaQueue::Outcome> ChatMediaQueue::process(ChatPendingItem item)
{
    const bool isGroup = item.chatType == 1;
    QString body = item.content;
    if (!item.uploaded() && !isLocalFile(item.localPath)) {
        // Nothing can ever upload it: the message shows as failed at once, and a retry is offered.
        qWarning().noquote() << QStringLiteral("[MediaQueue] file gone %1").arg(item.id);
        co_await guarded(this, giveUp(item));
        co_return Outcome::failed;
    }
    std::exception_ptr error;
    try {
        if (!item.uploaded()) {
            body = co_await guarded(this, upload(item));
            if (body.isEmpty())
                throw std::runtime_error("empty upload content");
            // An upload can take long; if the queue was stopped or the account changed meanwhile,
            // nothing more is written for this item.
            if (!mayRun())
                co_return Outcome::stopped;
            // Stored before the send, so a failed send does not cost a second upload.
            co_await guarded(this, m_deps.store->markPendingUploaded(item.id, body));
            co_await guarded(this, m_deps.host->updateBody(item.chatName, item.id, body));
        }
        if (!m_deps.sender->isConnected()) {
            qInfo().noquote() << "[MediaQueue] uploaded, XMPP not connected: " + item.id;
            // Not a failure: the item stays queued, and onConnected() asks for the next pass.
            co_return Outcome::waitingForConnection;
        }
        if (!mayRun())
            co_return Outcome::stopped;
        co_await guarded(this, m_deps.sender->sendMessage(body, item.chatName, item.msgType, item.id, isGroup));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (!mayRun())
            co_return Outcome::stopped;
        const QString message = errorText(error);
        co_await guarded(this, countFailure(item, message));
        co_return Outcome::failed;
    }
    // Stands outside the try block, so nothing that goes wrong after the send can reach
    // countFailure() and cause a second send.
    co_await guarded(this, finishSent(item, body));
    co_return Outcome::sent;
}

// Each step has its own try block, so a failed one does not keep the later ones from running. Only
// OwnerGone ends them all.
QCoro::Task<> ChatMediaQueue::finishSent(const ChatPendingItem& item, const QString& body)
{
    // The stanza is out: from here an error is only logged, never counted, and the message is never sent again.
    m_sentIds.insert(item.id);
    // Copied into this coroutine's frame, so that the steps below do not lean on the caller's
    // object across awaits. giveUp() and upload() do the same.
    const ChatPendingItem sent = item;
    auto logged = [&sent](const char* step, std::exception_ptr e) {
        qWarning().noquote() << QStringLiteral("[MediaQueue] sent %1, but %2 failed: %3")
                                    .arg(sent.id, QLatin1String(step), errorText(e));
    };
    try {
        co_await guarded(this, m_deps.store->markPendingSent(sent.id));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        logged("marking the queued item sent", std::current_exception());
    }
    try {
        co_await guarded(this, m_deps.store->deletePending(sent.id));
        // Forgotten only once the stored item is gone. If the delete fails, the id stays, and the
        // next pass deletes the item without sending it.
        m_sentIds.remove(sent.id);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        logged("removing the queued item", std::current_exception());
    }
    try {
        co_await guarded(this, m_deps.host->updateState(sent.chatName, sent.id, 1));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        logged("the state update", std::current_exception());
    }
    try {
        co_await guarded(this, m_deps.host->reloadList());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        logged("the list reload", std::current_exception());
    }
    try {
        m_deps.host->startDeliveryCheck(sent.chatName, sent.id, sent.createTime, body, sent.msgType,
                                        sent.chatType == 1);
    } catch (...) {
        logged("the delivery check", std::current_exception());
    }
    cleanupThumb(sent.thumbPath);
    m_backoffMs = kFirstBackoffMs;
    qInfo().noquote() << QStringLiteral("[MediaQueue] sent %1 (%2)").arg(sent.id).arg(sent.msgType);
}

QCoro::Task<> ChatMediaQueue::countFailure(const ChatPendingItem& item, const QString& error)
{
    qWarning().noquote() << QStringLiteral("[MediaQueue] failed %1: %2").arg(item.id, error);
    const qint64 n = item.retryCount;
    const qint64 now = Clock::instance().nowMs();
    // Were kGiveUpAt 5, an item with 3 failures would be stored with 4 and tried again, and one
    // with 4 would be given up.
    if (n + 1 < kGiveUpAt) {
        if (online())
            co_await guarded(this, m_deps.store->bumpPendingRetry(item.id, n + 1, now + m_backoffMs));
        else
            co_await guarded(this, m_deps.store->bumpPendingRetry(item.id, n, now)); // not counted, due at once
    } else {
        co_await guarded(this, giveUp(item));
    }
    // One delay is shared by the whole queue. It doubles after each failure up to kMaxBackoffMs
    // and goes back to the first value after a success or when the network returns.
    m_backoffMs = std::min(m_backoffMs * 2, kMaxBackoffMs);
}

// Takes the item off the queue, then sets the row to 3, the failed state that retryFailedMessage()
// asks for. A retry builds a new item from the row.
QCoro::Task<> ChatMediaQueue::giveUp(const ChatPendingItem& item)
{
    const ChatPendingItem it = item;
    co_await guarded(this, m_deps.store->deletePending(it.id));
    co_await guarded(this, m_deps.host->updateState(it.chatName, it.id, 3));
    co_await guarded(this, m_deps.host->reloadList());
}

// Returns the body to be sent. An empty one is treated by process() as a failed attempt.
QCoro::Task<QString> ChatMediaQueue::upload(const ChatPendingItem& item)
{
    const ChatPendingItem it = item;
    switch (it.msgType) {
    case kVoice: {
        // Arguments of an awaited call are kept in locals: GCC 12 may destroy temporaries there twice.
        const QString type = QStringLiteral("voice");
        const QString seconds = QString::number(it.voiceTime);
        co_return co_await m_deps.uploader->uploadMedia(it.localPath, it.fileName, type, seconds);
    }
    case kPicture: {
        const QString type = QStringLiteral("img");
        const QString noDuration;
        co_return co_await m_deps.uploader->uploadMedia(it.localPath, it.fileName, type, noDuration);
    }
    case kVideo:
    case kLecture: {
        QString thumb = it.thumbPath;
        // The thumbnail made at send time may be missing or its file gone by now, so it is made
        // again from the video.
        if (thumb.isEmpty() || !QFileInfo::exists(thumb))
            thumb = co_await guarded(this, m_deps.host->videoThumbnail(it.localPath));
        if (thumb.isEmpty())
            throw std::runtime_error("thumb unavailable");
        QString duration = it.duration;
        if (duration.isEmpty())
            duration = co_await guarded(this, m_deps.host->videoDuration(it.localPath));
        QString base = it.fileName;
        // The name goes to the uploader without its ending: "123.mp4" becomes "123".
        if (base.endsWith(QLatin1String(".mp4")))
            base.chop(4);
        const VideoUploadResult r =
            co_await guarded(this, m_deps.uploader->uploadVideo(duration, base, thumb, it.localPath));
        if (it.msgType == kVideo)
            co_return r.toMsgString();
        const QString title = it.title.isEmpty() ? QStringLiteral("讲座") : it.title;
        // Builds the same kind of body as sendLecture(), now with the uploaded paths and the title
        // and validity kept in the item.
        LectureItem lecture;
        lecture.videoName = title;
        lecture.imgPath = r.imgPath;
        lecture.videoPath = r.videoPath;
        lecture.duration = r.duration;
        co_return lecture.toMsgString(it.limitTime);
    }
    default:
        // Caught in process() and counted like any other failure, so such an item is given up in
        // the end.
        throw std::runtime_error(QStringLiteral("unsupported msgType %1").arg(it.msgType).toStdString());
    }
}

// Rebuilds a queue item from a chat row alone. Gives nothing for types without media, or when the
// media is no longer a local file, for instance because the body already holds its uploaded
// address.
std::optional<ChatPendingItem> ChatMediaQueue::pendingFromMessage(const ChatMessage& message)
{
    const qint64 now = Clock::instance().nowMs();
    ChatPendingItem item;
    item.id = message.messageId;
    item.chatName = message.chatName;
    item.chatType = message.chatType;
    item.nextAttemptAt = now;
    // Keeps the message's own time, because the delivery check searches the server from there; the
    // clock is used only when no time is set.
    item.createTime = message.createTime < 1 ? now : message.createTime;

    switch (message.type()) {
    case ChatMessageType::image:
    case ChatMessageType::voice: {
        if (!isLocalFile(message.msg))
            return std::nullopt;
        const bool voice = message.type() == ChatMessageType::voice;
        item.msgType = voice ? kVoice : kPicture;
        item.localPath = message.msg;
        item.fileName = ChatApi::mediaFileName(voice ? QStringLiteral("m4a") : QStringLiteral("jpg"), item.id);
        item.voiceTime = voice ? message.voiceTime : 0;
        return item;
    }
    case ChatMessageType::video:
    case ChatMessageType::lecture: {
        const QHash<QString, QString> body = parseTvModel(message.msg);
        const QString videoPath = body.value(QStringLiteral("video_path"));
        if (!isLocalFile(videoPath))
            return std::nullopt;
        const QString imgPath = body.value(QStringLiteral("img_path"));
        item.msgType = message.type() == ChatMessageType::lecture ? kLecture : kVideo;
        item.localPath = videoPath;
        item.fileName = ChatApi::mediaFileName(QStringLiteral("mp4"), item.id);
        // A thumbnail that is not a local file is left empty, which makes upload() create a new
        // one.
        item.thumbPath = isLocalFile(imgPath) ? imgPath : QString();
        item.duration = body.value(QStringLiteral("duration"));
        item.title = body.value(QStringLiteral("video_name"));
        item.limitTime = lectureLimitTimeFromMsg(message.msg);
        return item;
    }
    default:
        return std::nullopt;
    }
}

QHash<QString, QString> ChatMediaQueue::parseTvModel(const QString& body) { return readMsgBody(body); }
