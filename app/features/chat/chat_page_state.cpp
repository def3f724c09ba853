/*
 * Runs one conversation page by turning service results into member fields, model rows and change
 * signals. start() fills the row context, starts several independent coroutines and hooks up the
 * listeners that later rerun them. Each coroutine awaits its services through guarded(this, ...),
 * stores what came back, and then emits changed(), calling pushContext() first where the rows
 * depend on the new values. The rows live in m_model, and load() replaces them whole; avatars,
 * nicknames and scores reach them only as the snapshot pushContext() builds. m_atBottom and
 * m_newCount decide between scrolling, counting and marking as read. An unset service function is
 * skipped, so its feature simply stays at the defaults.
 */
#include "features/chat/chat_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/router/app_router.h"
#include "core/state/user_score_bus.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/chat/avatar_service.h"
#include "features/chat/chat_controller.h"
#include "features/contacts/contact_dao.h"
#include "features/main/app_wiring.h"
#include "features/xmpp/xmpp_utils.h"

#include <QDebug>

#include <algorithm>

namespace {

// The message type of a lecture; loadPermissions() passes it to checkCanSend to decide
// m_canLecture.
constexpr int kLectureType = 25;

// (creation time, id) of a is after that of b.
bool newer(const ChatMessage& a, const ChatMessage& b)
{
    // Time decides first and the id only breaks a tie, so of two messages with the same createTime
    // one still ranks as newer and can be counted by load().
    if (a.createTime != b.createTime)
        return a.createTime > b.createTime;
    return a.messageId > b.messageId;
}

// A member refresh nobody waits for; its failure only means the old record stays.
QCoro::Task<> refreshQuietly(std::function<QCoro::Task<>(QString)> refresh, QString username)
{
    // Both parameters are taken by value, so the coroutine frame owns them after the caller's loop
    // variable is gone. No page member is touched here, which is why the await is not wrapped in
    // guarded().
    try {
        co_await refresh(username);
    } catch (...) {
    }
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

const QStringList& ChatPageState::visibilityKinds()
{
    // Built on the first call and shared afterwards. The order matters for cost: loadPermissions()
    // awaits one check per kind in this order and stops at the first that succeeds.
    static const QStringList kinds = {
        QStringLiteral("info"),   QStringLiteral("story"),    QStringLiteral("happy"),
        QStringLiteral("goal"),   QStringLiteral("strategy"), QStringLiteral("abo12"),
        QStringLiteral("result"), QStringLiteral("todo"),     QStringLiteral("wisdom"),
    };
    return kinds;
}

// Leaves m_services empty; classBegin() fills it before start() can run.
ChatPageState::ChatPageState(QObject* parent)
    : QObject(parent)
    , m_model(this)
    , m_input(this)
{
}

ChatPageState::ChatPageState(ChatPageServices services, QString chatName, QString title, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_chatName(std::move(chatName))
    , m_title(std::move(title))
    , m_model(this)
    , m_input(this)
{
}

// QML calls this after construction and before it assigns the properties. The engine is looked up
// here because the object has no QML context yet inside its constructor.
void ChatPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).chatPage; }

// Waits for the declared properties, since start() and the loads it spawns read m_chatName
// straight away.
void ChatPageState::componentComplete() { start(); }

void ChatPageState::setChatName(const QString& chatName)
{
    if (chatName == m_chatName)
        return;
    m_chatName = chatName;
    // Two signals are needed: isRoom and detailTooltip notify through chatNameChanged, while
    // shownTitle, which can fall back to the chat name, notifies through changed.
    emit chatNameChanged();
    emit changed();
}

void ChatPageState::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

bool ChatPageState::isRoom() const { return ChatController::isRoomName(m_chatName); }

QString ChatPageState::shownTitle() const
{
    // Precedence is nickname, then the given title, then the raw chat name. The nickname was
    // trimmed when stored, so one made of blanks counts as absent here.
    if (!m_peerNickname.isEmpty())
        return m_peerNickname;
    return m_title.isEmpty() ? m_chatName : m_title;
}

QString ChatPageState::peerAvatarUrl() const { return AvatarService::resolve(m_peerAvatar); }

QString ChatPageState::emptyText() const { return AppStrings::noMessages(); }

QString ChatPageState::retryText() const { return AppStrings::tapToReload(); }

QString ChatPageState::newBadge() const
{
    if (m_newCount <= 0)
        return {};
    return m_newCount > 99 ? QStringLiteral("99+") : QString::number(m_newCount);
}

QString ChatPageState::detailTooltip() const { return isRoom() ? AppStrings::roomInfo() : AppStrings::friendDetail(); }

void ChatPageState::setPanel(int panel)
{
    if (panel == m_panel)
        return;
    m_panel = panel;
    emit changed();
}

void ChatPageState::start()
{
    // A second run would connect the signals and register the listeners twice, and every event
    // would then load twice.
    if (m_started)
        return;
    m_started = true;
    // Gives the model isRoom and the own avatar before any row arrives; the later loads push again
    // as they learn more.
    pushContext();
    connect(&m_input, &EmojiInputController::changed, this, &ChatPageState::barChanged);
    if (m_services.makeRecorder)
        m_recorder = m_services.makeRecorder();
    restoreDraft();
    // The spawned loads do not wait for one another, so none may rely on another's result being
    // there.
    spawn(load(), QStringLiteral("[ChatPage] load"));
    spawn(loadUserInfo(), QStringLiteral("[ChatPage] user info"));
    spawn(loadPermissions(), QStringLiteral("[ChatPage] permissions"));
    if (m_services.listenPermissionVersion)
        m_services.listenPermissionVersion(
            this, [this] { spawn(loadPermissions(), QStringLiteral("[ChatPage] permissions")); });
    if (m_services.listenChat)
        m_services.listenChat(this, [this] { spawn(load(), QStringLiteral("[ChatPage] load")); });
    connect(&UserScoreBus::instance(), &UserScoreBus::changed, this,
            [this] { spawn(onScoreChanged(), QStringLiteral("[ChatPage] scores")); });
    spawn(loadPeerAvatar(), QStringLiteral("[ChatPage] peer avatar"));
}

QCoro::Task<> ChatPageState::load()
{
    if (!m_services.messagesOf)
        co_return;
    // Not caught here: if the read fails, the coroutine ends before the model is touched and the
    // rows already shown remain.
    const QList<ChatMessage> read = co_await guarded(this, m_services.messagesOf(m_chatName));
    if (m_services.queuedLocalPaths) {
        try {
            const QStringList queued = co_await guarded(this, m_services.queuedLocalPaths());
            m_queuedPaths = QSet<QString>(queued.begin(), queued.end());
            // Pushed ahead of setMessages() so that new rows find their queued local paths already
            // in the context.
            pushContext();
        } catch (const OwnerGone&) {
            // Has to come before the catch-all. Swallowing it would let the code below go on using
            // the members of a page that no longer exists.
            throw;
        } catch (...) {
            // Without the queue the own bubbles show their server paths.
        }
    }
    QList<ChatMessage> kept;
    kept.reserve(read.size());
    for (const ChatMessage& m : read) {
        // A message with an empty body is dropped unless it is a date row.
        const bool hasBody = !m.msg.isEmpty() || m.type() == ChatMessageType::date;
        // The block list is consulted only for messages that are not the member's own (inOrOut 1
        // is own).
        if (hasBody && (m.inOrOut == 1 || !AppPrefs::isBlocked(m.sender)))
            kept << m;
    }
    qDebug().noquote() << QStringLiteral("[ChatPage] load chatName=%1 total=%2 shown=%3")
                              .arg(m_chatName)
                              .arg(read.size())
                              .arg(kept.size());
    // Counted against the newest message shown before, not by how much the list grew: a full list stays at 100.
    int arrived = 0;
    // Nothing is counted at the end of the list, where new rows are in view, nor on the first
    // load, where all rows would look new.
    if (!m_atBottom && m_loadedOnce) {
        // Must be read before setMessages() replaces the rows. last() is taken as the newest, so
        // the stored order has to run from old to new. With 100 rows shown and three newer ones
        // pushing out the three oldest, the size stays 100 but arrived becomes 3.
        const QList<ChatMessage>& before = m_model.messages();
        for (const ChatMessage& m : kept) {
            if (before.isEmpty() || newer(m, before.last()))
                ++arrived;
        }
    }
    m_model.setMessages(kept);
    // The count is added to, not set, because each load compares only with the rows of the load
    // before it: 3 and then 2 arrivals give 5.
    if (m_atBottom)
        emit scrollToEnd();
    else
        m_newCount += arrived;
    // Set before markShownRead(), which returns early while it is false.
    m_loadedOnce = true;
    emit changed();
    markShownRead();
    // Comes after setMessages() because the senders are collected from the model's rows.
    spawn(loadSenderAvatars(), QStringLiteral("[ChatPage] sender avatars"));
}

void ChatPageState::setAtBottom(bool atBottom)
{
    if (atBottom == m_atBottom)
        return;
    m_atBottom = atBottom;
    if (atBottom)
        m_newCount = 0;
    emit changed();
    // Has an effect only on reaching the end; when the list has just left it, markShownRead()
    // returns at once.
    markShownRead();
}

void ChatPageState::jumpToLatest()
{
    emit scrollToEnd();
    m_newCount = 0;
    // Set without waiting for the view to report its place. The report that follows the scroll
    // then finds the same value, and setAtBottom() does nothing.
    m_atBottom = true;
    emit changed();
    markShownRead();
}

void ChatPageState::markShownRead()
{
    // What arrives while the end is on screen has been seen; scrolled up, the arrow counts it instead.
    if (!m_atBottom || !m_loadedOnce || !m_services.markRead)
        return;
    const QList<ChatMessage>& shown = m_model.messages();
    // Looks for an incoming message in state 1, so loads and scrolls with nothing unread cause no
    // markRead call.
    const bool unread =
        std::any_of(shown.begin(), shown.end(), [](const ChatMessage& m) { return m.inOrOut == 0 && m.state == 1; });
    if (unread)
        spawn(m_services.markRead(m_chatName), QStringLiteral("[ChatPage] mark read"));
}

QCoro::Task<> ChatPageState::loadPermissions()
{
    try {
        // Without the service the flag keeps its present value; initially chatting is allowed and
        // lecturing is not.
        const bool canChat =
            m_services.checkCanChat ? co_await guarded(this, m_services.checkCanChat(m_chatName)) : m_canChat;
        const bool canLecture =
            m_services.checkCanSend ? co_await guarded(this, m_services.checkCanSend(kLectureType)) : m_canLecture;
        qDebug().noquote() << "[ChatPage] perm canLecture=" + boolText(canLecture) + " user=" + AppPrefs::username();
        bool canSee = true;
        // Visibility is asked only for a single peer the member may not chat with. Rooms and
        // permitted peers count as visible without a query.
        if (!isRoom() && !canChat) {
            canSee = false;
            for (const QString& kind : visibilityKinds()) {
                // Without this service canSee stays false, so such a peer's detail page is closed.
                if (!m_services.checkCanSee)
                    break;
                if (co_await guarded(this, m_services.checkCanSee(m_chatName, m_chatName, kind))) {
                    canSee = true;
                    break;
                }
            }
        }
        // The flags are assigned together after the last await, so a check that fails halfway
        // leaves all three as they were instead of mixing old and new.
        m_canChat = canChat;
        m_canLecture = canLecture;
        m_canSeePeer = canSee;
        emit changed();
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // The flags keep what they had.
    }
}

QCoro::Task<> ChatPageState::loadUserInfo()
{
    if (!m_services.profileOf)
        co_return;
    const QString me = AppPrefs::username();
    // In a chat with oneself the peer fields stay empty and only the own score is fetched below.
    if (m_chatName != me) {
        try {
            const User peer = co_await guarded(this, m_services.profileOf(m_chatName));
            m_peerNickname = peer.nickname.trimmed();
            m_peerScore = peer.score;
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
        }
    }
    if (!me.isEmpty()) {
        // Has its own try block so that a failed peer profile does not cost the member's own
        // score.
        try {
            const User self = co_await guarded(this, m_services.profileOf(me));
            m_myScore = self.score;
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
        }
    }
    pushContext();
    emit changed();
}

QCoro::Task<> ChatPageState::loadPeerAvatar()
{
    if (!m_services.peerAvatarOf)
        co_return;
    const QString avatar = co_await guarded(this, m_services.peerAvatarOf(m_chatName));
    // An empty answer keeps the picture already shown, and an unchanged one causes no needless
    // signal.
    if (avatar.isEmpty() || avatar == m_peerAvatar)
        co_return;
    m_peerAvatar = avatar;
    emit changed();
}

QCoro::Task<> ChatPageState::loadSenderAvatars()
{
    QStringList senders;
    for (const ChatMessage& m : m_model.messages()) {
        // Collects each incoming sender once, in order of first appearance.
        if (m.inOrOut != 1 && !m.sender.isEmpty() && !senders.contains(m.sender))
            senders << m.sender;
    }
    if (senders.isEmpty())
        co_return;
    // The closure must outlive the coroutines it creates, because they reach this through its
    // capture, and name is only a reference. Both hold since the closure is a local of this frame
    // and each call is awaited on the spot.
    const auto userOf = [this](const QString& name) -> QCoro::Task<std::optional<User>> {
        if (!m_services.userOf)
            co_return std::nullopt;
        co_return co_await guarded(this, m_services.userOf(name));
    };
    // Keyed by user name only: a nickname that equals another member's name must not take that member's picture.
    QHash<QString, QString> avatars;
    if (isRoom() && m_services.contacts) {
        try {
            ContactDao& contacts = *m_services.contacts;
            const QString me = AppPrefs::username();
            co_await guarded(this, contacts.open());
            // The part before the first '@' is the key of the stored room: "r1@x" gives "r1", and
            // a name without '@' is used whole.
            const QString roomKey = m_chatName.section(QLatin1Char('@'), 0, 0);
            // exchange() sets the flag before the await, so a load that starts meanwhile, or one
            // after a failure, does not fetch the rooms again. The inner try lets a failed fetch
            // fall through to the locally stored room.
            if (!std::exchange(m_roomSynced, true) && m_services.roomsFromWeb) {
                try {
                    const QList<Room> rooms = co_await guarded(this, m_services.roomsFromWeb());
                    for (const Room& room : rooms) {
                        if (room.roomName == roomKey) {
                            co_await guarded(this, contacts.saveRoom(room));
                            break;
                        }
                    }
                } catch (const OwnerGone&) {
                    throw;
                } catch (...) {
                }
            }
            const QList<Friend> friends = co_await guarded(this, contacts.getFriends(me));
            for (const Friend& link : friends) {
                // Nicknames are kept for all friends, but the user lookup below is made only for
                // those who appear as senders.
                if (!link.friendName.isEmpty())
                    m_senderNicknames.insert(link.friendUser, link.friendName);
                if (!senders.contains(link.friendUser))
                    continue;
                const std::optional<User> user = co_await userOf(link.friendUser);
                if (user && user->score > 0)
                    m_senderScores.insert(link.friendUser, user->score);
                if (user && !user->avatar.isEmpty())
                    avatars.insert(link.friendUser, user->avatar);
            }
            const std::optional<Room> room = co_await guarded(this, contacts.getRoom(roomKey, me));
            const QStringList members = room ? room->memberNames() : QStringList();
            for (const QString& member : members) {
                const std::optional<User> user = co_await userOf(member);
                if (!user)
                    continue;
                // insert() replaces, so a member's own nickname wins over the friendName stored
                // above. An empty nickname leaves that name in place.
                if (!user->nickname.isEmpty())
                    m_senderNicknames.insert(member, user->nickname);
                if (user->score > 0)
                    m_senderScores.insert(member, user->score);
                if (!user->avatar.isEmpty())
                    avatars.insert(member, user->avatar);
            }
            // Happens once per page and is not awaited; the refreshed records are not read back in
            // this pass.
            if (!std::exchange(m_membersRefreshed, true) && m_services.refreshUser) {
                for (const QString& member : members)
                    spawn(refreshQuietly(m_services.refreshUser, member), QStringLiteral("[ChatPage] member refresh"));
            }
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            // What was gathered so far stays.
        }
    }
    // Covers senders still without a picture. In a chat with one peer the room branch is skipped,
    // so the lookups all happen here, each with its own try so that one failure does not stop the
    // rest.
    for (const QString& sender : std::as_const(senders)) {
        if (avatars.contains(sender))
            continue;
        try {
            const std::optional<User> user = co_await userOf(sender);
            if (user && !user->avatar.isEmpty())
                avatars.insert(sender, user->avatar);
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            // An unfetchable member keeps the default avatar.
        }
    }
    // The avatars are replaced as a whole, while nicknames and scores were inserted one by one and
    // keep entries from earlier passes.
    m_senderAvatars = avatars;
    pushContext();
    emit changed();
}

QCoro::Task<std::optional<qint64>> ChatPageState::scoreFor(QString name)
{
    // The bus value wins over the stored one; nullopt means that no score is known, which differs
    // from a score of 0.
    if (const std::optional<qint64> known = UserScoreBus::instance().scoreOf(name))
        co_return known;
    if (!m_services.storedScore)
        co_return std::nullopt;
    try {
        co_return co_await guarded(this, m_services.storedScore(name));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> ChatPageState::onScoreChanged()
{
    // Both names are reduced by the same function so that they can be compared with the entries of
    // names below.
    const QString me = XmppUtils::bareName(AppPrefs::username());
    const QString peer = XmppUtils::bareName(m_chatName);
    QStringList names;
    if (!me.isEmpty())
        names << me;
    if (isRoom()) {
        // The keys are copied out first because the loop below suspends and inserts into
        // m_senderScores, which could invalidate an iterator held across it.
        for (auto it = m_senderScores.cbegin(); it != m_senderScores.cend(); ++it)
            names << it.key();
        for (auto it = m_senderNicknames.cbegin(); it != m_senderNicknames.cend(); ++it)
            names << it.key();
    } else if (!peer.isEmpty()) {
        names << peer;
    }
    // The same name can come from both hashes, or be the member's own, and should be looked up
    // once.
    names.removeDuplicates();
    bool anyChanged = false;
    for (const QString& name : std::as_const(names)) {
        if (name.isEmpty())
            continue;
        const std::optional<qint64> score = co_await scoreFor(name);
        if (!score)
            continue;
        // Not an else branch of what follows: in a room the own score goes to m_myScore and to
        // m_senderScores as well.
        if (name == me && *score != m_myScore) {
            m_myScore = *score;
            anyChanged = true;
        }
        if (isRoom()) {
            // value() gives 0 for a missing name, so contains() is needed for a first score of 0
            // to be recorded as a change.
            if (!m_senderScores.contains(name) || m_senderScores.value(name) != *score) {
                m_senderScores.insert(name, *score);
                anyChanged = true;
            }
        } else if (name == peer && *score != m_peerScore) {
            m_peerScore = *score;
            anyChanged = true;
        }
    }
    if (!anyChanged)
        co_return;
    pushContext();
    emit changed();
}

void ChatPageState::openDetail()
{
    if (isRoom()) {
        emit openPage(QStringLiteral("RoomInfoPage"), {{QStringLiteral("chatName"), m_chatName}});
        return;
    }
    if (m_canSeePeer) {
        emit openPage(QStringLiteral("UserInfoPage"), {{QStringLiteral("username"), m_chatName}});
        return;
    }
    showCenteredTip(AppStrings::noChatPermission());
}

void ChatPageState::retry(const QString& messageId)
{
    for (const ChatMessage& m : m_model.messages()) {
        // Only an own message in state 3, the failed state, can be sent again; an unknown id or a
        // message in another state is ignored.
        if (m.messageId == messageId && m.inOrOut == 1 && m.state == 3) {
            spawn(retryMessage(m), QStringLiteral("[ChatPage] retry"));
            return;
        }
    }
}

// Takes the message by value because a load() during the await can replace the model's rows.
QCoro::Task<> ChatPageState::retryMessage(ChatMessage message)
{
    if (!m_services.retryFailedMessage)
        co_return;
    try {
        const bool sent = co_await guarded(this, m_services.retryFailedMessage(message));
        // A false result and an exception both end in a toast; only the exception brings its own
        // error text.
        if (!sent)
            emit toast(AppStrings::sendFail(AppStrings::networkUnavailable()));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        emit toast(AppStrings::sendFail(errorText(std::current_exception())));
    }
}

void ChatPageState::showCenteredTip(const QString& text)
{
    m_tipTimer.cancel();
    m_tipText = text;
    // Rises even when the text is the same, so a repeated tip can be told from the one before.
    const int serial = ++m_tipSerial;
    emit tipChanged();
    m_tipTimer = Clock::instance().singleShot(kTipMs, this, [this, serial] {
        // A second guard beside cancel(). If tip 1 appears at 0 ms and tip 2 at 1500 ms, a late
        // callback for serial 1 sees serial 2 and leaves the text alone; tip 2 clears at 3500 ms.
        if (serial != m_tipSerial)
            return;
        m_tipText.clear();
        emit tipChanged();
    });
}

void ChatPageState::hidePanel() { setPanel(0); }

void ChatPageState::goBack()
{
    AppRouter& router = AppRouter::instance();
    if (router.depth() > 1)
        router.pop();
    else
        router.go(QStringLiteral("/"));
}

void ChatPageState::pushContext()
{
    // Rebuilt in full from the members on each call. Code that changes one of the fields copied
    // here must call this afterwards, or the rows go on showing the old value.
    MessageRowContext context;
    context.isRoom = isRoom();
    context.selfAvatar = AppPrefs::avatar();
    context.selfScore = m_myScore;
    context.peerNickname = m_peerNickname;
    context.peerScore = m_peerScore;
    context.senderAvatars = m_senderAvatars;
    context.senderNicknames = m_senderNicknames;
    context.senderScores = m_senderScores;
    context.queuedPaths = m_queuedPaths;
    m_model.setContext(context);
}
