#pragma once

#include "core/utils/clock.h"
#include "features/chat/chat_api.h"
#include "features/chat/chat_models.h"
#include "features/chat/chat_pending_item.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// What the queue needs of the chat store; the chat store is the real one.
class ChatPendingStore {
public:
    virtual ~ChatPendingStore() = default;
    // Makes sure the store is open on the signed-in account's file.
    virtual QCoro::Task<> open() = 0;
    virtual QCoro::Task<> savePending(ChatPendingItem item) = 0;
    // At most one item: the oldest due one.
    virtual QCoro::Task<QList<ChatPendingItem>> duePending() = 0;
    virtual QCoro::Task<> bumpPendingRetry(QString id, qint64 retryCount, qint64 nextAttemptAt) = 0;
    virtual QCoro::Task<> markPendingUploaded(QString id, QString content) = 0;
    // The stanza went out: a restart must not send it again, even when the row cannot be removed.
    virtual QCoro::Task<> markPendingSent(QString id) = 0;
    virtual QCoro::Task<> deletePending(QString id) = 0;
};

// The XMPP side of the queue.
class ChatMediaSender {
public:
    virtual ~ChatMediaSender() = default;
    virtual bool isConnected() const = 0;
    // Writes the message stanza to chatName's address.
    virtual QCoro::Task<> sendMessage(QString body, QString chatName, qint64 msgType, QString messageId,
                                      bool isGroup) = 0;
};

// The chat controller's side of the queue.
class ChatMediaQueueHost {
public:
    virtual ~ChatMediaQueueHost() = default;
    // "mm:ss"; "00:00" when it cannot be read.
    virtual QCoro::Task<QString> videoDuration(QString localPath) = 0;
    // A local image of the video, or empty when none can be made.
    virtual QCoro::Task<QString> videoThumbnail(QString localPath) = 0;
    virtual QCoro::Task<> updateBody(QString chatName, QString messageId, QString body) = 0;
    virtual QCoro::Task<> reloadList() = 0;
    virtual QCoro::Task<> updateState(QString chatName, QString messageId, qint64 state) = 0;
    // Starts a delivery check; the queue does not wait for it.
    virtual void startDeliveryCheck(QString chatName, QString messageId, qint64 createTime, QString body,
                                    qint64 msgType, bool isGroup) = 0;
};

// Whether the server can be reached; the network monitor is the real one.
class ChatNetworkStatus {
public:
    virtual ~ChatNetworkStatus() = default;
    virtual bool isOnline() const = 0;
    // Probes again at once, not awaited.
    virtual void refreshNow() = 0;
    // Calls fn on every change of the online flag until the returned connection is dropped.
    virtual QMetaObject::Connection onChanged(QObject* context, std::function<void()> fn) = 0;
};

// The app-wide network monitor seen as the queue's network status.
ChatNetworkStatus& appNetworkStatus();

struct ChatMediaQueueDeps {
    ChatPendingStore* store = nullptr;
    ChatMediaUploader* uploader = nullptr;
    ChatMediaSender* sender = nullptr;
    ChatMediaQueueHost* host = nullptr;
    ChatNetworkStatus* network = nullptr;
    // The signed-in account; read at construction and before every item.
    std::function<QString()> currentAccount;
};

// Uploads queued chat media in the background, sends the messages once uploaded and gives an item up after
// its 200th counted failure. Items live in the chat store, so they survive restarts; only the account that
// queued them uploads them, and nothing runs after stop.
class ChatMediaQueue : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kTickMs = 10'000;
    static constexpr qint64 kFirstBackoffMs = 10'000;
    static constexpr qint64 kMaxBackoffMs = 300'000;
    static constexpr qint64 kGiveUpAt = 200;

    explicit ChatMediaQueue(ChatMediaQueueDeps deps, QObject* parent = nullptr);
    ~ChatMediaQueue() override;

    // Once: follows the app's lifecycle and the network, runs a pass every 10 s and one now.
    void start();
    // Ends the queue for good (log-out, kick-out): no further pass, and a running pass writes and sends nothing more.
    void dispose();

    QCoro::Task<> enqueue(ChatPendingItem item);
    void onConnected();
    // Re-queues a failed media message; false when it cannot be uploaded again (the caller resends the body).
    QCoro::Task<bool> retryMessage(ChatMessage message);
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    static std::optional<ChatPendingItem> pendingFromMessage(const ChatMessage& message);
    // The body of a video or lecture message (readMsgBody).
    static QHash<QString, QString> parseTvModel(const QString& body);

    qint64 backoffMs() const { return m_backoffMs; }
    // The account the queue was made for; it works for no other.
    const QString& account() const { return m_account; }
    bool isBusy() const { return m_busy; }

signals:
    void changed();

private:
    enum class Outcome { sent, failed, waitingForConnection, stopped };

    void runPass();
    QCoro::Task<> drain();
    QCoro::Task<Outcome> process(ChatPendingItem item);
    QCoro::Task<QString> upload(const ChatPendingItem& item);
    QCoro::Task<> countFailure(const ChatPendingItem& item, const QString& error);
    QCoro::Task<> giveUp(const ChatPendingItem& item);
    QCoro::Task<> finishSent(const ChatPendingItem& item, const QString& body);
    void onNetworkChanged();
    bool mayRun() const;
    bool online() const;

    ChatMediaQueueDeps m_deps;
    QString m_account;
    bool m_started = false;
    bool m_stopped = false;
    bool m_busy = false;
    qint64 m_backoffMs = kFirstBackoffMs;
    TimerHandle m_timer;
    QMetaObject::Connection m_networkConnection;
    QMetaObject::Connection m_lifecycleConnection;
    // Items whose stanza went out while their row could be neither marked nor removed: never sent twice in this
    // run (the row's mark covers restarts).
    QSet<QString> m_sentIds;
};
