// Sending, delivery checks and the media queue's side of the chat controller.

#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "features/chat/chat_api.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_scope.h"
#include "features/chat/chat_msg_dao.h"
#include "features/lecture/models/lecture_item.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_utils.h"

#include <QDebug>

namespace {

constexpr qint64 kText = 1;
// These four must equal the constants in chat_media_queue.cpp: the queue's upload() switches on
// the value stored in the item and throws on one it does not know.
constexpr qint64 kPicture = 7;
constexpr qint64 kVoice = 8;
constexpr qint64 kVideo = 24;
constexpr qint64 kLecture = 25;
// States of an outgoing row. The media queue writes the same values as plain 1, 2 and 3, so both
// places must change together. On incoming rows the same field tells read (0) from unread.
constexpr qint64 kSent = 1;
constexpr qint64 kSending = 2;
constexpr qint64 kFailed = 3;

QString defaultLectureTitle() { return QStringLiteral("讲座"); }

// The item takes the row's id, and by that id the queue later updates the row's body and state.
// The first attempt is set to the creation time, so the item is due at once.
ChatPendingItem queueItem(const ChatMessage& row, qint64 msgType, const QString& localPath, const QString& extension)
{
    ChatPendingItem item;
    item.id = row.messageId;
    item.chatName = row.chatName;
    item.chatType = row.chatType;
    item.msgType = msgType;
    item.localPath = localPath;
    item.fileName = ChatApi::mediaFileName(extension, row.messageId);
    item.nextAttemptAt = row.createTime;
    item.createTime = row.createTime;
    return item;
}

} // namespace

// Negative lengths count as zero and part seconds are dropped, so 65900 ms gives "01:05". Minutes
// are not split into hours: 3725000 ms gives "62:05".
QString ChatController::formatDuration(qint64 ms)
{
    const qint64 totalSeconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2")
        .arg(totalSeconds / 60, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
}

// Marks the id as being sent for as long as the returned token lives. The pointer is null, but a
// shared_ptr runs its custom deleter all the same when the last copy goes. The caller must keep it
// in a local: a dropped result would unmark the id at once. The deleter tests the controller
// first, since the token may outlive it.
std::shared_ptr<void> ChatController::markSending(const QString& messageId)
{
    m_sendingIds.insert(messageId);
    QPointer<ChatController> self(this);
    return std::shared_ptr<void>(nullptr, [self, messageId](void*) {
        if (self)
            self->m_sendingIds.remove(messageId);
    });
}

// Rows still "sending" with nobody working on them are marked failed, so that they can be retried.
// The ids gathered here do have somebody: a send in progress, a delivery check in progress, or a
// check waiting for the connection.
QCoro::Task<> ChatController::failStuckSending(Scope s)
{
    QStringList busy = m_sendingIds.values();
    busy += m_confirmingIds.values();
    for (const auto& [id, check] : m_pendingChecks)
        busy << id;
    try {
        const qint64 failed = co_await within(s, m_deps.store->failStuckSending(busy));
        if (failed > 0)
            qInfo().noquote() << QStringLiteral("[Chat] %1 unsent messages marked failed").arg(failed);
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        // They stay "sending" until the next start; the chat starts all the same.
        qWarning().noquote() << "[Chat] stuck sends check failed: " + QString::fromUtf8(e.what());
    }
}

// Ids are clock times in milliseconds, forced to rise. Two calls at time 1000 give 1000 and 1001,
// and if the clock then falls back to 900 the next is 1002. They must stay plain numbers, because
// outgoingRow() reads the creation time back out of them.
QString ChatController::nextMessageId()
{
    m_lastMessageId = std::max(Clock::instance().nowMs(), m_lastMessageId + 1);
    return QString::number(m_lastMessageId);
}

ChatMessage ChatController::outgoingRow(const QString& chatName, const QString& id, qint64 msgType,
                                        const QString& body) const
{
    ChatMessage row;
    row.messageId = id;
    row.chatName = chatName;
    row.sender = XmppUtils::bareName(AppPrefs::username());
    row.nickname = row.sender;
    row.chatType = isRoomName(chatName) ? 1 : 0;
    row.msgType = msgType;
    row.msg = body;
    row.inOrOut = 1;
    // Each new row starts as "sending". sendDirect() moves it on by itself; for media the queue
    // does so once the upload and the send are over.
    row.state = kSending;
    row.createTime = id.toLongLong();
    return row;
}

QCoro::Task<> ChatController::sendText(QString chatName, QString text)
{
    // Trimming only decides whether there is anything to send; the text itself goes out with its
    // spaces.
    if (text.trimmed().isEmpty())
        co_return;
    co_await sendDirect(std::move(chatName), kText, std::move(text));
}

QCoro::Task<> ChatController::sendShare(QString chatName, qint64 msgType, QString text)
{
    if (text.trimmed().isEmpty())
        co_return;
    co_await sendDirect(std::move(chatName), msgType, std::move(text));
}

// The body goes out as given and nothing has to be uploaded, so this takes the direct way and not
// the media queue that sendLecture() uses.
QCoro::Task<> ChatController::sendLectureFromServer(QString body, QString chatName)
{
    co_await sendDirect(std::move(chatName), kLecture, std::move(body));
}

// Saves and shows the row before anything goes over the network, so the message appears at once as
// "sending". The send then moves it to sent and starts a delivery check, or moves it to failed and
// throws the error on to the caller. An empty bare name sends nothing.
QCoro::Task<> ChatController::sendDirect(QString chatName, qint64 msgType, QString body)
{
    const QString name = XmppUtils::bareName(chatName);
    if (name.isEmpty())
        co_return;
    const Scope s = scope();
    const QString id = nextMessageId();
    const ChatMessage row = outgoingRow(name, id, msgType, body);
    // Lives until this coroutine ends, so failStuckSending() leaves the row alone while the send
    // is suspended.
    const auto busy = markSending(id);
    co_await within(s, m_deps.store->saveMessage(row));
    co_await within(s, refreshConversations());
    // C++ allows no co_await inside a catch handler. The error is kept here, and the failed state
    // is written after the try block.
    std::exception_ptr error;
    try {
        co_await within(s, sendMessage(body, name, msgType, id, row.chatType == 1));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        co_await within(s, updateState(name, id, kFailed));
        std::rethrow_exception(error);
    }
    co_await within(s, updateState(name, id, kSent));
    startDeliveryCheck(name, id, row.createTime, body, msgType, row.chatType == 1);
    co_await within(s, refreshConversations());
}

QCoro::Task<> ChatController::sendImage(QString chatName, QString localPath)
{
    const QString name = XmppUtils::bareName(chatName);
    if (name.isEmpty())
        co_return;
    // The local path serves as the body until the queue has uploaded the file and replaced it
    // through updateBody(). Until then a retry can find the file again from the row alone.
    const ChatMessage row = outgoingRow(name, nextMessageId(), kPicture, localPath);
    co_await sendQueued(row, queueItem(row, kPicture, localPath, QStringLiteral("jpg")));
}

QCoro::Task<> ChatController::sendVoice(QString chatName, QString localPath, QString seconds)
{
    const QString name = XmppUtils::bareName(chatName);
    if (name.isEmpty())
        co_return;
    bool ok = false;
    const qint64 voiceSeconds = seconds.trimmed().toLongLong(&ok);
    ChatMessage row = outgoingRow(name, nextMessageId(), kVoice, localPath);
    // Text that is not a whole number counts as 0: "12" gives 12, "12s" gives 0.
    row.voiceTime = ok ? voiceSeconds : 0;
    ChatPendingItem item = queueItem(row, kVoice, localPath, QStringLiteral("m4a"));
    item.voiceTime = row.voiceTime;
    co_await sendQueued(row, item);
}

QCoro::Task<> ChatController::sendVideo(QString chatName, QString localPath)
{
    const QString name = XmppUtils::bareName(chatName);
    if (name.isEmpty())
        co_return;
    const Scope s = scope();
    // Taken before the slow work on the video, so the message keeps the time at which it was sent
    // and not the time its thumbnail was ready.
    const QString id = nextMessageId();
    const QString thumb = co_await within(s, videoThumbnail(localPath));
    const QString duration = co_await within(s, videoDuration(localPath));
    // Fields are parted by ∯ and a key from its value by ≫, as in
    // "video_path≫/a.mp4∯img_path≫/t.jpg∯duration≫00:12". The queue looks up these same keys when
    // it rebuilds an item for a retry, so they must not change on one side only.
    const QString body = QStringLiteral("video_path≫") + localPath + QStringLiteral("∯img_path≫") + thumb +
                         QStringLiteral("∯duration≫") + duration;
    const ChatMessage row = outgoingRow(name, id, kVideo, body);
    ChatPendingItem item = queueItem(row, kVideo, localPath, QStringLiteral("mp4"));
    item.thumbPath = thumb;
    item.duration = duration;
    co_await sendQueued(row, item);
}

QCoro::Task<> ChatController::sendLecture(QString chatName, QString localPath, qint64 validity, QString title)
{
    const QString name = XmppUtils::bareName(chatName);
    if (name.isEmpty())
        co_return;
    const Scope s = scope();
    const QString id = nextMessageId();
    const QString thumb = co_await within(s, videoThumbnail(localPath));
    const QString duration = co_await within(s, videoDuration(localPath));
    const QString shownTitle = title.isEmpty() ? defaultLectureTitle() : title;
    LectureItem lecture;
    lecture.videoName = shownTitle;
    lecture.imgPath = thumb;
    lecture.videoPath = localPath;
    lecture.duration = duration;
    // This body holds local paths. The queue builds a second one with the uploaded paths, which is
    // why the item below carries the title and the validity as well.
    const QString body = lecture.toMsgString(validity);
    const ChatMessage row = outgoingRow(name, id, kLecture, body);
    ChatPendingItem item = queueItem(row, kLecture, localPath, QStringLiteral("mp4"));
    item.thumbPath = thumb;
    item.duration = duration;
    item.title = shownTitle;
    item.limitTime = validity;
    co_await sendQueued(row, item);
}

// The row is saved before the item is queued, because the queue reports back through updateRow(),
// which does nothing when the row is missing. The call ends once the item is stored; upload and
// send go on in the queue. start() does nothing on a queue already running.
QCoro::Task<> ChatController::sendQueued(ChatMessage row, ChatPendingItem item)
{
    const Scope s = scope();
    const auto busy = markSending(row.messageId);
    co_await within(s, m_deps.store->saveMessage(row));
    co_await within(s, refreshConversations());
    ChatMediaQueue& queue = ensureMediaQueue();
    queue.start();
    co_await within(s, queue.enqueue(std::move(item)));
}

// The media queue is asked first and takes the message if its file is still local. Otherwise the
// stored body is sent again under the same id, so no second row appears. True means queued or
// sent. False means the message was not in the failed state or the send failed again; that error
// is logged and not thrown.
QCoro::Task<bool> ChatController::retryFailedMessage(ChatMessage message)
{
    if (message.state != kFailed)
        co_return false;
    const Scope s = scope();
    const auto busy = markSending(message.messageId);
    if (co_await within(s, ensureMediaQueue().retryMessage(message)))
        co_return true;
    std::exception_ptr error;
    try {
        co_await within(s, updateState(message.chatName, message.messageId, kSending));
        co_await within(s, refreshConversations());
        co_await within(
            s, sendMessage(message.msg, message.chatName, message.msgType, message.messageId, message.chatType == 1));
        co_await within(s, updateState(message.chatName, message.messageId, kSent));
        co_await within(s, refreshConversations());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        qWarning().noquote() << "[Chat] retry failed: " + errorText(error);
        co_await within(s, updateState(message.chatName, message.messageId, kFailed));
        co_await within(s, refreshConversations());
        co_return false;
    }
    startDeliveryCheck(message.chatName, message.messageId, message.createTime, message.msg, message.msgType,
                       message.chatType == 1);
    co_return true;
}

void ChatController::startDeliveryCheck(QString chatName, QString messageId, qint64 createTime, QString body,
                                        qint64 msgType, bool isGroup)
{
    // Filled by position, so the order must follow the fields of PendingCheck.
    PendingCheck check{std::move(body), std::move(chatName), createTime, isGroup, msgType};
    spawn(deliveryCheck(std::move(check), std::move(messageId)), QStringLiteral("[SendCheck]"));
}

// A send without an error does not prove that the message arrived, so the server is asked after
// each of two waits. Found ends the check. A clear "not there" leads to one resend in a one-to-one
// chat, or straight to failed in a group. If the server could not be asked either time, the check
// is parked in m_pendingChecks until recheckPending().
QCoro::Task<> ChatController::deliveryCheck(PendingCheck check, QString messageId)
{
    // One check per id at a time; a second one could resend the same message alongside the first.
    if (m_confirmingIds.contains(messageId))
        co_return;
    m_confirmingIds.insert(messageId);
    const Scope s = scope();
    QPointer<ChatController> self(this);
    std::exception_ptr error;
    try {
        bool answeredWithout = false;
        bool found = false;
        for (const qint64 wait : {kFirstCheckMs, kSecondCheckMs}) {
            co_await within(s, Clock::instance().sleep(wait));
            const CheckAnswer answer = co_await within(s, askServer(s, messageId, check.createTime));
            if (answer == CheckAnswer::found) {
                forgetPending(messageId);
                qInfo().noquote() << "[SendCheck] 已确认入库 id=" + messageId;
                found = true;
                break;
            }
            // One clear "not there" is enough to act on, even if the other request failed. Only
            // two failed requests leave the case undecided.
            answeredWithout = answeredWithout || answer == CheckAnswer::notFound;
        }
        if (!found && answeredWithout) {
            qInfo().noquote() << "[SendCheck] 服务器查无此消息 id=" + messageId + "，进入补救";
            bool foundAfterResend = false;
            if (!check.isGroup && co_await within(s, resend(s, check, messageId))) {
                co_await within(s, Clock::instance().sleep(kResendCheckMs));
                foundAfterResend = co_await within(s, askServer(s, messageId, check.createTime)) == CheckAnswer::found;
            }
            forgetPending(messageId);
            if (foundAfterResend) {
                qInfo().noquote() << "[SendCheck] 重投后确认入库 id=" + messageId;
            } else {
                co_await within(s, updateState(check.chatName, messageId, kFailed));
                co_await within(s, refreshConversations());
                qInfo().noquote() << "[SendCheck] 判定未送达，状态回滚为失败 id=" + messageId;
            }
        } else if (!found) {
            // Removes an older entry first, so an id is parked only once.
            forgetPending(messageId);
            m_pendingChecks.append({messageId, check});
            qInfo().noquote() << "[SendCheck] 无法判定（接口异常），待恢复复核 id=" + messageId;
        }
    } catch (...) {
        // Takes OwnerGone too, so the id is also cleared below on errors while the session is the
        // same; a leftover id would block later checks of this message.
        error = std::current_exception();
    }
    // A check of an ended account leaves the next account's checks alone.
    if (self && self->m_session == s.session)
        m_confirmingIds.remove(messageId);
    if (error)
        std::rethrow_exception(error);
}

// Keeps "no answer" apart from "not there". Were a failed request taken as notFound, an outage
// would cause resends and mark delivered messages as failed.
QCoro::Task<ChatController::CheckAnswer> ChatController::askServer(Scope s, QString messageId, qint64 createTime)
{
    QList<ChatMessage> found;
    try {
        // The window opens kCheckLookBackMs before the message's own time, so a server copy
        // stamped a little earlier is still covered.
        found = co_await within(s, m_deps.server->checkLeakMsgs(createTime - kCheckLookBackMs, QString()));
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SendCheck] 核对接口异常: " + QString::fromUtf8(e.what());
        co_return CheckAnswer::none;
    }
    for (const ChatMessage& m : found) {
        if (m.messageId == messageId)
            co_return CheckAnswer::found;
    }
    co_return CheckAnswer::notFound;
}

// Called for one-to-one chats only, hence the fixed false for the group flag. After an error the
// row may be left as "sending"; deliveryCheck() then sets it to failed.
QCoro::Task<bool> ChatController::resend(Scope s, PendingCheck check, QString messageId)
{
    try {
        co_await within(s, updateState(check.chatName, messageId, kSending));
        co_await within(s, refreshConversations());
        co_await within(s, sendMessage(check.body, check.chatName, check.msgType, messageId, false));
        co_await within(s, updateState(check.chatName, messageId, kSent));
        co_await within(s, refreshConversations());
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SendCheck] 重投失败: " + QString::fromUtf8(e.what());
        co_return false;
    }
    co_return true;
}

void ChatController::forgetPending(const QString& messageId)
{
    m_pendingChecks.removeIf([&](const auto& entry) { return entry.first == messageId; });
}

void ChatController::recheckPending()
{
    if (m_pendingChecks.isEmpty())
        return;
    // Loops over a copy, because forgetPending() and the checks started here change the list
    // itself.
    const auto entries = m_pendingChecks;
    qInfo().noquote() << QStringLiteral("[SendCheck] 连接恢复，复核 %1 条待确认消息").arg(entries.size());
    for (const auto& [id, check] : entries) {
        // Taken out before the new check starts; a check that again gets no answer puts its entry
        // back.
        forgetPending(id);
        spawn(deliveryCheck(check, id), QStringLiteral("[SendCheck]"));
    }
}

// Reads the whole row, changes it and saves it back. A missing row, or one that belongs to another
// conversation, is left alone without an error.
QCoro::Task<> ChatController::updateRow(QString chatName, QString messageId, std::function<void(ChatMessage&)> change)
{
    const Scope s = scope();
    // By id: a message older than the newest rows of its conversation still gets its change.
    std::optional<ChatMessage> row = co_await within(s, m_deps.store->getByMessageId(messageId));
    if (!row || row->chatName != chatName)
        co_return;
    change(*row);
    co_await within(s, m_deps.store->saveMessage(*row));
}

QCoro::Task<> ChatController::updateState(QString chatName, QString messageId, qint64 state)
{
    return updateRow(std::move(chatName), std::move(messageId), [state](ChatMessage& row) { row.state = state; });
}

QCoro::Task<> ChatController::updateBody(QString chatName, QString messageId, QString body)
{
    return updateRow(std::move(chatName), std::move(messageId),
                     [body = std::move(body)](ChatMessage& row) { row.msg = body; });
}

QCoro::Task<> ChatController::reloadList() { co_await refreshConversations(); }

bool ChatController::isConnected() const { return m_deps.service->state() == XmppConnectionState::connected; }

// Takes no scope of its own. The callers in this file wrap it in within(), and an account change
// is noticed there.
QCoro::Task<> ChatController::sendMessage(QString body, QString chatName, qint64 msgType, QString messageId,
                                          bool isGroup)
{
    const QString to = XmppUtils::buildToJid(chatName);
    const XmppSendOptions options{isGroup, messageId, static_cast<int>(msgType)};
    co_await m_deps.service->sendMessage(std::move(body), to, options);
}

QCoro::Task<QString> ChatController::videoDuration(QString localPath)
{
    try {
        const qint64 ms = co_await m_deps.videoDurationMs(localPath);
        co_return formatDuration(ms);
    } catch (...) {
        // A length that cannot be read does not stop the send; it is shown as zero.
        co_return QStringLiteral("00:00");
    }
}

QCoro::Task<QString> ChatController::videoThumbnail(QString localPath)
{
    try {
        co_return co_await m_deps.makeThumbnail(localPath);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Chat] thumb generate failed: " + QString::fromUtf8(e.what());
        // An empty path lets the send go on. The queue's upload() makes another try and fails the
        // attempt if there is still no thumbnail.
        co_return QString();
    }
}
