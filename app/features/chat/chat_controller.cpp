/*
 * Starts, stops and tears down the chat of the signed-in account. ensureStarted opens the store,
 * subscribes to the XMPP service, connects and loads the list; onConnectionState then starts an
 * offline sync and pending checks whenever the connection comes up. Log-out, kick-out and
 * clearUserData all end in disconnect, and endAccountWork bumps m_session so that steps holding an
 * older Scope stop at their next check. Because coroutines can outlive the controller, they hold a
 * QPointer to it and test that after an await before touching members again.
 */
#include "features/chat/chat_controller.h"

#include "core/debug_log/log_file.h"
#include "core/state/user_avatar_bus.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/chat/chat_controller_scope.h"
#include "features/chat/chat_msg_dao.h"
#include "features/chat/conversation_list_model.h"
#include "features/login/account_logout.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"

#include <QDebug>
#include <QGuiApplication>

ChatController::ChatController(QObject* parent)
    : ChatController(ChatControllerDeps::forApp(&XmppServiceFactory::shared()), parent)
{
    // Only this constructor registers the stop hook; a controller built from explicit dependencies
    // has to have stopForLogout called by its owner.
    AccountLogout::instance().addStopHook(this, [this] { return stopForLogout(); });
}

ChatController::ChatController(ChatControllerDeps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_model(new ConversationListModel(this))
{
    // The function members are not checked here: startNetworkMonitor and clearMediaCaches may be
    // empty and are tested before use.
    Q_ASSERT(m_deps.service && m_deps.store && m_deps.contacts && m_deps.server && m_deps.uploader);
    Q_ASSERT(m_deps.network && m_deps.members && m_deps.pushSyncs);
    qInfo().noquote() << "[Chat] ChatController constructed";
}

ChatController::~ChatController() { dispose(); }

ChatController::Scope ChatController::scope() const { return Scope{m_session, AppPrefs::username()}; }

// Both parts must match. A step that began in session 3 is stale once m_session is 4, even if the
// same account signs in again, and a changed user name makes it stale even without a bump.
bool ChatController::isCurrent(const Scope& scope) const
{
    return scope.session == m_session && scope.account == AppPrefs::username();
}

void ChatController::notify()
{
    try {
        emit changed();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Chat] notifyListeners error: " + QString::fromUtf8(e.what());
    }
}

void ChatController::listenToLifecycle(bool on)
{
    // Dropping the old connection first means that repeated calls with true still leave one
    // handler. Without a QGuiApplication the cast gives null and no handler is connected.
    QObject::disconnect(m_lifecycleSubscription);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (on && app) {
        m_lifecycleSubscription = connect(app, &QGuiApplication::applicationStateChanged, this,
                                          [this](Qt::ApplicationState s) { didChangeAppLifecycleState(s); });
    }
}

QCoro::Task<> ChatController::ensureStarted()
{
    if (m_started)
        co_return;
    // Set before the first await, so a second call made while the store is opening returns at once
    // instead of subscribing twice. That second caller does not wait for the start to finish.
    m_started = true;
    m_kickedByOtherLogin = false;
    listenToLifecycle(true);
    XmppService& service = *m_deps.service;
    qInfo().noquote() << "[Chat] ensureStarted called, state=" + xmppConnectionStateText(service.state());

    const Scope s = scope();
    // The catch below can run after the controller was destroyed, so it may reset members only
    // while this pointer is still set.
    QPointer<QObject> self(this);
    try {
        co_await within(s, m_deps.store->open());
    } catch (...) {
        // A later start tries again.
        if (self) {
            m_started = false;
            listenToLifecycle(false);
        }
        throw;
    }
    // A log-out, kick-out or crash between storing an outgoing row and its next step left it "sending".
    co_await failStuckSending(s);

    m_messageSubscription = connect(&service, &XmppService::messages, this, [this](const XmppChatMessage& m) {
        spawn(receive(m), QStringLiteral("[Chat] receive"));
    });
    m_pushSubscription = connect(&service, &XmppService::pushEvents, this, &ChatController::onPush);
    m_deps.pushSyncs->attach(service);
    m_avatarBusSubscription = connect(&UserAvatarBus::instance(), &UserAvatarBus::changed, this, [this] {
        // The controller goes in as a parameter because a coroutine keeps its parameters in its
        // frame, while a lambda's captures would die with the temporary lambda.
        spawn(
            [](ChatController* self) -> QCoro::Task<> {
                co_await self->refreshConversations();
                self->notify();
            }(this),
            QStringLiteral("[Chat] avatar change"));
    });
    m_stateSubscription = connect(&service, &XmppService::stateChanged, this, &ChatController::onConnectionState);
    // The state handler only hears later changes, so a service that is already connected gets its
    // offline sync here.
    if (service.state() == XmppConnectionState::connected)
        spawn(syncOffline(), QStringLiteral("[Offline]"));
    // Not awaited: the stored conversations below load without waiting for the network.
    spawn(service.connect(), QStringLiteral("[Chat] connect"));
    if (m_deps.startNetworkMonitor)
        m_deps.startNetworkMonitor();
    ensureMediaQueue().start();
    co_await within(s, refreshConversations());
}

void ChatController::onConnectionState()
{
    qInfo().noquote() << "[Chat] state change callback fired";
    const XmppConnectionState now = m_deps.service->state();
    // Only the step into connected counts. For connected, connecting, connected, the second event
    // gives false and the third true, so the catch-up work runs once per reconnect and not on a
    // repeated connected signal.
    const bool rising = m_connectionState != XmppConnectionState::connected && now == XmppConnectionState::connected;
    m_connectionState = now;
    if (rising) {
        spawn(syncOffline(), QStringLiteral("[Offline]"));
        recheckPending();
        if (m_mediaQueue)
            m_mediaQueue->onConnected();
    }
    notify();
}

void ChatController::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // Without these checks, coming back to the foreground could reconnect a chat that was stopped
    // or an account that was kicked out.
    if (state != Qt::ApplicationActive || !m_started || m_kickedByOtherLogin)
        return;
    XmppService& service = *m_deps.service;
    qInfo().noquote() << "[Chat] app resumed, xmpp state=" + xmppConnectionStateText(service.state());
    // A live connection only announces presence again, a dead one is reconnected, and an attempt
    // already under way is left alone.
    switch (service.state()) {
    case XmppConnectionState::connected:
        spawn(
            [](QPointer<XmppService> svc) -> QCoro::Task<> {
                try {
                    co_await svc->sendPresence();
                    qInfo().noquote() << "[Chat] resume: 已补发 available presence";
                } catch (const std::exception& e) {
                    qWarning().noquote() << "[Chat] resume sendPresence failed: " + QString::fromUtf8(e.what());
                }
            }(&service),
            QStringLiteral("[Chat] resume"));
        break;
    case XmppConnectionState::disconnected:
    case XmppConnectionState::failed:
        spawn(service.connect(), QStringLiteral("[Chat] connect"));
        break;
    case XmppConnectionState::connecting:
        break;
    }
}

void ChatController::onPush(const XmppPushEvent& event)
{
    const std::optional<PushMessageIq> iq = event.pushIq();
    // Pushes without a push IQ, or of another type, are ignored here.
    if (!iq || iq->type != u"OtherLogin")
        return;
    qInfo().noquote() << "[Chat] push OtherLogin (本账号已在其它设备登录)";
    spawn(forcedLogout(), QStringLiteral("[Chat] OtherLogin"));
}

QCoro::Task<> ChatController::forcedLogout()
{
    // The flag stays set until clearKickedByOtherLogin or the next start, so a repeated push
    // cannot begin a second log-out.
    if (m_kickedByOtherLogin)
        co_return;
    m_kickedByOtherLogin = true;
    qInfo().noquote() << "[Chat] OtherLogin push: 强制退出到登录页";
    // Runs before the first await, so the old account's steps are already stale while the log-out
    // is in progress.
    endAccountWork();
    QPointer<QObject> self(this);
    // The member must reach the login page even when the account's data cannot be cleared.
    try {
        co_await m_deps.leaveAfterOtherLogin();
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Chat] OtherLogin logout error: ") + QString::fromUtf8(e.what()));
    }
    ensureAlive(self);
    if (m_started) {
        // The log-out's stop hook had not stopped the chat.
        co_await disconnectLogged(QStringLiteral("OtherLogin"));
        ensureAlive(self);
    }
    notify();
}

QCoro::Task<> ChatController::stopForLogout()
{
    endAccountWork();
    QPointer<QObject> self(this);
    co_await disconnectLogged(QStringLiteral("logout"));
    ensureAlive(self);
    // The session was bumped above, so a title fill still in flight cannot put the old
    // conversations back.
    setConversations({});
    // During a kick-out forcedLogout sends the signal itself once everything has ended.
    if (!m_kickedByOtherLogin)
        notify();
}

QCoro::Task<> ChatController::disconnect()
{
    qInfo().noquote() << "[Chat] disconnect enter";
    QPointer<QObject> self(this);
    // Goes first so that an app resume during the awaits below cannot reconnect the service.
    listenToLifecycle(false);
    QObject::disconnect(m_messageSubscription);
    QObject::disconnect(m_pushSubscription);
    try {
        // Each detach has its own try block, so a failure in one is logged and the remaining steps
        // still run.
        co_await m_deps.pushSyncs->detachScore();
        logToFile(QStringLiteral("[Chat] disconnect: score detached"));
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Chat] score detach error: ") + QString::fromUtf8(e.what()));
    }
    ensureAlive(self);
    try {
        co_await m_deps.pushSyncs->detachAvatar();
        logToFile(QStringLiteral("[Chat] disconnect: avatar detached"));
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Chat] avatar detach error: ") + QString::fromUtf8(e.what()));
    }
    ensureAlive(self);
    QObject::disconnect(m_avatarBusSubscription);
    // From here on the service's own state changes are no longer heard, which is why
    // m_connectionState is set by hand below.
    QObject::disconnect(m_stateSubscription);
    // Kept until the end so that m_started and the connection state are reset even when the
    // service fails to disconnect; the caller still gets the error.
    std::exception_ptr error;
    try {
        co_await m_deps.service->disconnect();
        logToFile(QStringLiteral("[Chat] disconnect: service.disconnect done"));
        qInfo().noquote() << "[Chat] disconnect service.disconnect done";
    } catch (...) {
        error = std::current_exception();
    }
    ensureAlive(self);
    m_started = false;
    m_connectionState = XmppConnectionState::disconnected;
    if (!m_kickedByOtherLogin)
        notify();
    qInfo().noquote() << "[Chat] disconnect done";
    if (error)
        std::rethrow_exception(error);
}

// Leaving goes on whatever the disconnect says; only the owner's death stops it.
QCoro::Task<> ChatController::disconnectLogged(QString step)
{
    try {
        co_await disconnect();
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Chat] ") + step + QStringLiteral(" disconnect error: ") +
                  QString::fromUtf8(e.what()));
    }
}

// The bump makes every Scope taken earlier fail isCurrent. The rest is cleared here so that busy
// ids, undecided checks and the sync flag of ended steps do not carry over to the next account.
void ChatController::endAccountWork()
{
    ++m_session;
    m_confirmingIds.clear();
    m_pendingChecks.clear();
    m_offlineSyncRunning = false;
    dropMediaQueue();
}

void ChatController::dropMediaQueue()
{
    if (!m_mediaQueue)
        return;
    // Later: a pass of it may be on the stack; its awaits stop once it is gone.
    m_mediaQueue->dispose();
    m_mediaQueue->deleteLater();
    m_mediaQueue = nullptr;
}

QCoro::Task<> ChatController::clearUserData()
{
    QPointer<QObject> self(this);
    co_await disconnectLogged(QStringLiteral("clearUserData"));
    ensureAlive(self);
    endAccountWork();
    setConversations({});
    // Caches and preferences are cleared in separate try blocks: a cache error is logged and the
    // preferences are still cleared.
    try {
        if (m_deps.clearMediaCaches)
            co_await m_deps.clearMediaCaches();
        logToFile(QStringLiteral("[Chat] clearUserData: media cleared"));
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Chat] clearUserData clearMedia error: ") + QString::fromUtf8(e.what()));
    }
    ensureAlive(self);
    try {
        co_await m_deps.logoutPrefs();
        logToFile(QStringLiteral("[Chat] clearUserData: prefs cleared"));
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Chat] clearUserData logout error: ") + QString::fromUtf8(e.what()));
    }
    ensureAlive(self);
    notify();
    qInfo().noquote() << "[Chat] clearUserData done";
}

void ChatController::clearKickedByOtherLogin()
{
    if (!m_kickedByOtherLogin)
        return;
    m_kickedByOtherLogin = false;
    notify();
}

// May run more than once, for example by hand and again from the destructor: ended connections are
// ignored and a null queue is skipped. The last bump makes every remaining scope stale.
void ChatController::dispose()
{
    QObject::disconnect(m_messageSubscription);
    QObject::disconnect(m_pushSubscription);
    QObject::disconnect(m_avatarBusSubscription);
    QObject::disconnect(m_stateSubscription);
    listenToLifecycle(false);
    if (m_mediaQueue) {
        m_mediaQueue->dispose();
        delete m_mediaQueue;
        m_mediaQueue = nullptr;
    }
    ++m_session;
}

// Creates the queue on first use but does not start it; ensureStarted does that. The reference
// holds only until the queue is dropped, so fetch it again after an await.
ChatMediaQueue& ChatController::ensureMediaQueue()
{
    // A queue made for the member before (e.g. by a retry during the log-out) would never upload for this one.
    if (m_mediaQueue && m_mediaQueue->account() != AppPrefs::username())
        dropMediaQueue();
    if (!m_mediaQueue) {
        ChatMediaQueueDeps deps;
        deps.store = m_deps.store;
        deps.uploader = m_deps.uploader;
        // The controller serves as both sender and host, so the queue sends and updates rows
        // through it. The account is passed as a function so that the queue reads the current name
        // each time it asks.
        deps.sender = this;
        deps.host = this;
        deps.network = m_deps.network;
        deps.currentAccount = [] { return AppPrefs::username(); };
        m_mediaQueue = new ChatMediaQueue(std::move(deps), this);
    }
    return *m_mediaQueue;
}

// Matches anywhere in the name and by case: "group12" and "my_center" are rooms, "Group12" is not.
// The list code uses this to choose between the contacts store and the member directory.
bool ChatController::isRoomName(const QString& chatName)
{
    return chatName.contains(u"center") || chatName.contains(u"group");
}
