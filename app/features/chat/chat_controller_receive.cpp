// Receiving and the offline sync of the chat controller.

#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_scope.h"
#include "features/chat/chat_msg_dao.h"
#include "features/xmpp/message_extent_xml.h"
#include "features/xmpp/xmpp_service_impl.h"
#include "features/xmpp/xmpp_utils.h"

#include <QDebug>

namespace {

// The line between the two units a stamp may come in: anything smaller is read as seconds. As
// milliseconds this value falls in September 2001, and as seconds it lies tens of thousands of
// years ahead, so present-day stamps of either kind land on the right side.
constexpr qint64 kSecondsBelow = 1'000'000'000'000;

// Matches by prefix only: text after the marker does not matter, and the same marker further
// inside a body does not count.
bool isSafetyNotice(const QString& body)
{
    return body.startsWith(QStringLiteral("【用户举报】")) || body.startsWith(QStringLiteral("【拉黑事件】")) ||
           body.startsWith(QStringLiteral("【解除拉黑】"));
}

} // namespace

// Gives epoch milliseconds, or 0 when the text is empty, not a whole number, zero or negative;
// receive() takes 0 as "no time". So "1700000000" becomes 1700000000000, and "1700000000000" comes
// back unchanged.
qint64 ChatController::stanzaTimeMs(const QString& ts)
{
    bool ok = false;
    const qint64 value = ts.trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        return 0;
    return value >= kSecondsBelow ? value : value * 1000;
}

// The filters come before the write, so a dropped message leaves no row and causes no refresh.
// What passes is saved first and the conversations are refreshed after it, so that the refresh can
// see the new row.
QCoro::Task<> ChatController::receive(XmppChatMessage message)
{
    // Taken before the first await. Each within() below compares it through isCurrent(), which
    // stops the work if the account changes while this coroutine is suspended.
    const Scope s = scope();
    const bool isRoom = message.type == u"groupchat";
    const bool hasExtension = message.extension && !message.extension->isEmpty();
    qInfo().noquote() << "[Chat] incoming raw from=" + message.from + " body=" + message.body +
                             " type=" + message.type + " time=" + message.ts +
                             " customText=" + (hasExtension ? "true" : "false") +
                             " ext=" + message.extension.value_or(QString());

    const QString chatName = XmppUtils::bareName(message.from);
    if (chatName.isEmpty())
        co_return;
    const QString own = XmppUtils::bareName(AppPrefs::username());
    const QString resource = XmppUtils::resourceOf(message.from);
    // In a room the bare name is the room and the resource is the member, so the member's own
    // messages are recognised by a different part of the address in each case.
    if ((!isRoom && chatName == own) || (isRoom && resource == own))
        co_return;
    if (isSafetyNotice(message.body)) {
        qInfo().noquote() << "[Chat] safety report notify skipped";
        co_return;
    }
    const std::optional<ChatMessage> stored = co_await within(s, m_deps.store->getByMessageId(message.id));
    // The id belongs to a message sent from here. Saving it as incoming would turn the member's
    // own message around and lose its delivery state.
    if (stored && stored->inOrOut == 1)
        co_return;
    const QString sender = isRoom ? resource : chatName;
    // In a room this tests the member and not the room, so one blocked person is silenced while
    // the others still come through.
    if (AppPrefs::isBlocked(sender)) {
        qInfo().noquote() << "[Chat] blocked user message skipped sender=" + sender;
        co_return;
    }
    const qint64 extensionTime = hasExtension ? MessageExtentXml::parse(message.extension).createTime : 0;
    // The first source that gives at least 1 wins: the extension's time, then the stanza's, then
    // the local clock. With no extension and a stanza time of "1700000000", the row gets
    // 1700000000000.
    qint64 createTime = extensionTime;
    if (createTime < 1)
        createTime = stanzaTimeMs(message.ts);
    if (createTime < 1)
        createTime = Clock::instance().nowMs();
    if (isRoom) {
        const qint64 installed = AppPrefs::installTime();
        // Only rooms are held to the install time; an older one-to-one message is still saved. A
        // room message stamped exactly at the install time is kept.
        if (createTime < installed) {
            qInfo().noquote() << QStringLiteral("[Chat] group pre-install history skipped createTime=%1 install=%2")
                                     .arg(createTime)
                                     .arg(installed);
            co_return;
        }
    }

    ChatMessage row;
    row.messageId = message.id;
    row.chatName = chatName;
    row.sender = sender;
    row.nickname = sender;
    row.chatType = isRoom ? 1 : 0;
    row.msgType = XmppServiceImpl::protocolMsgType(message);
    row.msg = message.body;
    row.inOrOut = 0;
    // A message seen again (a resend, the offline sync) stays read once the member has read it.
    row.state = stored ? stored->state : 1;
    row.createTime = createTime;
    co_await within(s, m_deps.store->saveMessage(row));
    qInfo().noquote() << QStringLiteral("[Chat] incoming saved id=%1 chatName=%2 msgType=%3 createTime=%4 "
                                        "(ext=%5 time=%6)")
                             .arg(row.messageId, chatName)
                             .arg(row.msgType)
                             .arg(createTime)
                             .arg(extensionTime)
                             .arg(message.ts);
    // Spawned and not awaited, so the conversations below need not wait for the sender's profile.
    // In a room chatName is the room and not a person, so there is nobody to refresh under it.
    if (!isRoom)
        spawn(m_deps.members->refreshUser(chatName), QStringLiteral("[Chat] refresh sender"));
    co_await within(s, refreshConversations());
}

// Fetches what arrived while offline, starting at the newest stored time, or at the install time
// when nothing is stored. fetchPage() walks the pages and then hands over to checkGaps(). An
// ordinary error is logged and ends the run; pages saved before it stay in the store.
QCoro::Task<> ChatController::syncOffline()
{
    if (m_offlineSyncRunning)
        co_return;
    // Set before the first await, because a second call can come in while this one is suspended.
    m_offlineSyncRunning = true;
    const Scope s = scope();
    // The code after an await may run when the controller is already destroyed. The pointer is
    // null by then and is tested before any member is touched.
    QPointer<ChatController> self(this);
    qInfo().noquote() << "[Offline] sync start (connected 上升沿触发)";
    try {
        qint64 begin = co_await within(s, m_deps.store->getMsgLastTime());
        qInfo().noquote() << QStringLiteral("[Offline] local last msg time = %1").arg(begin);
        if (begin < 1) {
            begin = AppPrefs::installTime();
            qInfo().noquote() << QStringLiteral("[Offline] first sync after install: begin=installTime=%1").arg(begin);
        }
        co_await within(s, fetchPage(s, begin, 0));
        qInfo().noquote() << "[Offline] sync done";
    } catch (const OwnerGone&) {
        // The controller went, or the account changed under the sync: stop without a word.
        if (self && m_session == s.session)
            m_offlineSyncRunning = false;
        throw;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Offline] sync failed: " + QString::fromUtf8(e.what());
    }
    // A sync of an ended account leaves the flag to the next account's run.
    if (self && m_session == s.session)
        m_offlineSyncRunning = false;
}

// The list is held by reference across awaits, so the caller must keep it alive until this ends;
// saveFetched() passes its own parameter. A row only ever changes here from unread to read.
QCoro::Task<> ChatController::keepReadStates(Scope s, QList<ChatMessage>& messages)
{
    for (ChatMessage& m : messages) {
        // Outgoing rows are left out because their state tells of delivery, not of reading. Rows
        // already read need no lookup.
        if (m.inOrOut != 0 || m.state == 0)
            continue;
        const std::optional<ChatMessage> stored = co_await within(s, m_deps.store->getByMessageId(m.messageId));
        if (stored && stored->inOrOut == 0 && stored->state == 0)
            m.state = 0;
    }
}

QCoro::Task<> ChatController::saveFetched(Scope s, QList<ChatMessage> messages, QString what)
{
    // Must come before the save: the server's copy may still say unread, and saving it as it is
    // would undo what the member has read.
    co_await keepReadStates(s, messages);
    co_await within(s, m_deps.store->saveChatMsgs(messages));
    co_await within(s, refreshConversations());
    qInfo().noquote() << QStringLiteral("[Offline] %1 %2 msgs").arg(what).arg(messages.size());
}

// A full page suggests there is more, so the walk goes on from the time of its last row. A shorter
// or empty page ends the walk and starts the gap check. Past kMaxPageDepth it stops without one.
QCoro::Task<> ChatController::fetchPage(Scope s, qint64 beginTime, int depth)
{
    if (depth > kMaxPageDepth)
        co_return;
    qInfo().noquote() << QStringLiteral("[Offline] fetch begin=%1 depth=%2").arg(beginTime).arg(depth);
    const QList<ChatMessage> page = co_await within(s, m_deps.server->getOffLineChats(beginTime, 0, QString()));
    qInfo().noquote() << QStringLiteral("[Offline] fetch got %1 msgs").arg(page.size());
    if (!page.isEmpty()) {
        co_await saveFetched(s, page, QStringLiteral("saved"));
        if (page.size() >= kOfflinePageSize) {
            co_await fetchPage(s, page.last().createTime, depth + 1);
            co_return;
        }
    }
    // The depth is carried on, so fetched pages use up part of kMaxGapDepth: a short first page
    // enters checkGaps() at 1, a short second page at 2.
    co_await checkGaps(s, depth + 1);
}

// Looks for messages missing between the stored ones. If there are ids after afterTime, the server
// gets them with their time window and returns messages to save. If there are none, the newest
// stored ids are checked through checkLeakMsgs(). Both the depth limit and the need for a newer
// message keep the recursion finite.
QCoro::Task<> ChatController::checkGaps(Scope s, int depth, qint64 afterTime)
{
    if (depth > kMaxGapDepth)
        co_return;
    const qint64 installed = AppPrefs::installTime();
    if (afterTime < 1)
        afterTime = installed;
    const ChatMsgIdPage known = co_await within(s, m_deps.store->getMsgIDs(afterTime));
    if (!known.ids.isEmpty()) {
        // Read before the request, to see afterwards whether the answer moved the newest time. If
        // it was 5000, a found message at 4000 is saved but ends the search, while one at 6000
        // leads to another round starting at known.time.
        const qint64 newestBefore = co_await within(s, m_deps.store->getMsgLastTime());
        qInfo().noquote() << QStringLiteral("[Offline] leak depth=%1 ids.len=%2 last=%3")
                                 .arg(depth)
                                 .arg(known.ids.size())
                                 .arg(known.time);
        const QList<ChatMessage> found =
            co_await within(s, m_deps.server->getOffLineChats(afterTime, known.time, known.ids));
        qInfo().noquote() << QStringLiteral("[Offline] leak got %1 msgs").arg(found.size());
        if (!found.isEmpty())
            co_await saveFetched(s, found, QStringLiteral("leak saved"));
        if (co_await within(s, m_deps.store->getMsgLastTime()) > newestBefore)
            co_await checkGaps(s, depth + 1, known.time);
        co_return;
    }
    const ChatMsgIdPage newest = co_await within(s, m_deps.store->getMsgIdsDesc(installed));
    // With no stored message to start from, the window opens at the install time.
    const qint64 begin = newest.time > 0 ? newest.time : installed;
    const qint64 newestBefore = co_await within(s, m_deps.store->getMsgLastTime());
    qInfo().noquote() << QStringLiteral("[Offline] leak fallback: checkLeakMsgs ids.len=%1 begin=%2")
                             .arg(newest.ids.size())
                             .arg(begin);
    const QList<ChatMessage> found = co_await within(s, m_deps.server->checkLeakMsgs(begin, newest.ids));
    qInfo().noquote() << QStringLiteral("[Offline] leak fallback got %1 msgs").arg(found.size());
    if (!found.isEmpty())
        co_await saveFetched(s, found, QStringLiteral("leak fallback saved"));
    // Only an answer that brought a newer message is worth another round: the stored rows alone are always newer
    // than the oldest of them (or than nothing), and asking again for the same window gives the same answer.
    if (co_await within(s, m_deps.store->getMsgLastTime()) > newestBefore)
        co_await checkGaps(s, depth + 1);
}
