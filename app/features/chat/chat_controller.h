#pragma once

#include "features/chat/chat_controller_deps.h"
#include "features/chat/chat_media_queue.h"
#include "features/chat/chat_models.h"
#include "features/xmpp/xmpp_chat_message.h"
#include "features/xmpp/xmpp_connection_state.h"
#include "features/xmpp/xmpp_push_event.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/chat/conversation_list_model.h"

// What a delivery check needs to start again after it ended undecided.
struct PendingCheck {
    QString body;
    QString chatName;
    qint64 createTime = 0;
    bool isGroup = false;
    qint64 msgType = 0;

    bool operator==(const PendingCheck&) const = default;
};

// The app-wide chat controller: starts and stops the chat of the signed-in account, sends with delivery checks,
// receives and syncs offline messages, keeps the conversation list and reacts to the server's kick-out. Every
// step belongs to the account it started under: a log-out or kick-out ends them all, so nothing of the old
// account is ever sent or stored under the next one.
class ChatController : public QObject, public ChatMediaQueueHost, public ChatMediaSender {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")
    Q_PROPERTY(bool kickedByOtherLogin READ kickedByOtherLogin NOTIFY changed)
    Q_PROPERTY(bool started READ started NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(ConversationListModel* conversationModel READ conversationModel CONSTANT)

public:
    static constexpr qint64 kFirstCheckMs = 6'000;
    static constexpr qint64 kSecondCheckMs = 18'000;
    static constexpr qint64 kResendCheckMs = 5'000;
    static constexpr qint64 kCheckLookBackMs = 3'000;
    static constexpr int kOfflinePageSize = 100;
    static constexpr int kMaxPageDepth = 50;
    static constexpr int kMaxGapDepth = 20;

    // The app's controller over the process's XMPP service.
    explicit ChatController(QObject* parent = nullptr);
    explicit ChatController(ChatControllerDeps deps, QObject* parent = nullptr);
    ~ChatController() override;

    // State the views read.
    const QList<Conversation>& conversations() const { return m_conversations; }
    XmppConnectionState connectionState() const { return m_connectionState; }
    bool connected() const { return m_connectionState == XmppConnectionState::connected; }
    bool kickedByOtherLogin() const { return m_kickedByOtherLogin; }
    bool started() const { return m_started; }
    bool offlineSyncRunning() const { return m_offlineSyncRunning; }
    QList<QString> confirmingIds() const { return m_confirmingIds.values(); }
    // Undecided delivery checks in the order they ended.
    QList<QPair<QString, PendingCheck>> pendingChecks() const { return m_pendingChecks; }
    ConversationListModel* conversationModel() const { return m_model; }
    ChatMediaQueue* mediaQueue() const { return m_mediaQueue; }

    // Lifecycle.
    QCoro::Task<> ensureStarted();
    QCoro::Task<> disconnect();
    // Log-out: stops the chat and every step of the account, empties the list, the media caches and the
    // preferences. Never fails.
    QCoro::Task<> clearUserData();
    // The app's log-out path calls this first: stops the chat and every step of the old account and empties the
    // list; the log-out itself clears the rest.
    QCoro::Task<> stopForLogout();
    Q_INVOKABLE void clearKickedByOtherLogin();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void dispose();

    // Sending.
    QCoro::Task<> sendText(QString chatName, QString text);
    QCoro::Task<> sendShare(QString chatName, qint64 msgType, QString text);
    QCoro::Task<> sendLectureFromServer(QString body, QString chatName);
    QCoro::Task<> sendVoice(QString chatName, QString localPath, QString seconds);
    QCoro::Task<> sendImage(QString chatName, QString localPath);
    QCoro::Task<> sendVideo(QString chatName, QString localPath);
    QCoro::Task<> sendLecture(QString chatName, QString localPath, qint64 validity, QString title);
    QCoro::Task<bool> retryFailedMessage(ChatMessage message);
    // Runs the delivery check of a sent message; at most one per id at a time.
    QCoro::Task<> deliveryCheck(PendingCheck check, QString messageId);

    // Receiving.
    QCoro::Task<> receive(XmppChatMessage message);
    QCoro::Task<> syncOffline();
    // The stanza time rule: milliseconds from 10^12 on, seconds below, 0 for anything else.
    static qint64 stanzaTimeMs(const QString& ts);

    // The conversation list.
    QCoro::Task<> refreshConversations();
    QCoro::Task<> openConversation(QString chatName);
    QCoro::Task<bool> deleteConversation(QString chatName);
    QCoro::Task<int> getAllUnreadCount();
    QCoro::Task<QList<ChatMessage>> messagesOf(QString chatName);
    QCoro::Task<QString> peerAvatarOf(QString chatName);
    QCoro::Task<QString> roomAvatarOf(QString roomName);

    // The media queue's side of the controller.
    QCoro::Task<QString> videoDuration(QString localPath) override;
    QCoro::Task<QString> videoThumbnail(QString localPath) override;
    QCoro::Task<> updateBody(QString chatName, QString messageId, QString body) override;
    QCoro::Task<> reloadList() override;
    QCoro::Task<> updateState(QString chatName, QString messageId, qint64 state) override;
    void startDeliveryCheck(QString chatName, QString messageId, qint64 createTime, QString body, qint64 msgType,
                            bool isGroup) override;
    bool isConnected() const override;
    QCoro::Task<> sendMessage(QString body, QString chatName, qint64 msgType, QString messageId, bool isGroup) override;

    // "mm:ss" of a length in milliseconds.
    static QString formatDuration(qint64 ms);
    static bool isRoomName(const QString& chatName);

signals:
    void changed();

private:
    // The account and the run of work a step belongs to.
    struct Scope {
        quint64 session = 0;
        QString account;
    };
    enum class CheckAnswer { found, notFound, none };

    Scope scope() const;
    bool isCurrent(const Scope& scope) const;
    // Awaits task, then stops the step (OwnerGone) when the controller went or the scope's work was ended.
    template <typename T>
    QCoro::Task<T> within(Scope scope, QCoro::Task<T> task);

    void notify();
    void onConnectionState();
    void onPush(const XmppPushEvent& event);
    QCoro::Task<> forcedLogout();
    // Ends every step of the current account: delivery checks, the media queue, syncs in flight.
    void endAccountWork();
    void dropMediaQueue();
    QCoro::Task<> disconnectLogged(QString step);
    void listenToLifecycle(bool on);

    // The creation time in milliseconds, made unique: two sends in one millisecond get ids one apart.
    QString nextMessageId();
    // Keeps the id among the busy sends until the returned handle is dropped.
    std::shared_ptr<void> markSending(const QString& messageId);
    ChatMessage outgoingRow(const QString& chatName, const QString& id, qint64 msgType, const QString& body) const;
    QCoro::Task<> sendDirect(QString chatName, qint64 msgType, QString body);
    QCoro::Task<> sendQueued(ChatMessage row, ChatPendingItem item);
    QCoro::Task<CheckAnswer> askServer(Scope scope, QString messageId, qint64 createTime);
    QCoro::Task<bool> resend(Scope scope, PendingCheck check, QString messageId);
    void recheckPending();
    void forgetPending(const QString& messageId);
    // Finds the conversation's stored row by id and saves it after change; writes nothing when it is missing.
    QCoro::Task<> updateRow(QString chatName, QString messageId, std::function<void(ChatMessage&)> change);
    ChatMediaQueue& ensureMediaQueue();

    QCoro::Task<> keepReadStates(Scope scope, QList<ChatMessage>& messages);
    QCoro::Task<> saveFetched(Scope scope, QList<ChatMessage> messages, QString what);
    QCoro::Task<> fetchPage(Scope scope, qint64 beginTime, int depth);
    QCoro::Task<> checkGaps(Scope scope, int depth, qint64 afterTime = 0);

    void setConversations(QList<Conversation> list);
    QCoro::Task<> fillTitlesAndAvatars(Scope scope, quint64 generation, QList<Conversation> list);
    QCoro::Task<> failStuckSending(Scope scope);

    ChatControllerDeps m_deps;
    QList<Conversation> m_conversations;
    XmppConnectionState m_connectionState = XmppConnectionState::disconnected;
    bool m_kickedByOtherLogin = false;
    bool m_started = false;
    bool m_offlineSyncRunning = false;
    QSet<QString> m_confirmingIds;
    QList<QPair<QString, PendingCheck>> m_pendingChecks;
    // Outgoing rows between being stored and their next state (or their queue item): not stuck, only busy.
    QSet<QString> m_sendingIds;
    qint64 m_lastMessageId = 0;
    // Bumped by every reload: a title fill of an older list never replaces a newer one.
    quint64 m_listGeneration = 0;
    QPointer<ChatMediaQueue> m_mediaQueue;
    ConversationListModel* m_model = nullptr;
    quint64 m_session = 0;
    QMetaObject::Connection m_messageSubscription;
    QMetaObject::Connection m_pushSubscription;
    QMetaObject::Connection m_stateSubscription;
    QMetaObject::Connection m_avatarBusSubscription;
    QMetaObject::Connection m_lifecycleSubscription;
};
