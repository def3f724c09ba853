#pragma once

#include "core/storage/account_database.h"
#include "core/storage/database.h"
#include "features/chat/chat_media_queue.h"
#include "features/chat/chat_models.h"
#include "features/chat/chat_pending_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

// A page of message ids for the offline sync: the ids joined by "," and the create time of the page's last row.
struct ChatMsgIdPage {
    QString ids;
    qint64 time = 0;

    bool operator==(const ChatMsgIdPage&) const = default;
};

// The per-account chat database (chat.db): every message of the account in `chat_msg` and the media queue's
// items in `chat_pending`. One shared store per process; every user calls open() first, which also follows an
// account switch to the new member's file.
class ChatMsgDao final : public ChatPendingStore {
public:
    static constexpr int kVersion = 3;
    static constexpr const char* kNotOpen = "ChatMsgDao 未初始化，请先调用 open()";

    static ChatMsgDao& instance();
    ChatMsgDao() = default;

    // The file's shape: creation and the upgrades from versions 1 and 2.
    static DbSchema schema();

    QCoro::Task<> open() override;
    // The path of the file the store is open on (empty before the first successful open).
    QString fileName() const { return m_db.isOpen() ? m_store.openPath() : QString(); }
    bool isOpen() const { return m_db.isOpen(); }

    QCoro::Task<> saveMessage(ChatMessage message);
    QCoro::Task<> saveChatMsgs(QList<ChatMessage> messages);
    // The newest `limit` messages of a conversation, oldest first.
    QCoro::Task<QList<ChatMessage>> getMessages(QString chatName, int limit = 100);
    QCoro::Task<std::optional<ChatMessage>> getByMessageId(QString messageId);
    QCoro::Task<bool> hasConversation(QString chatName);
    QCoro::Task<> deleteConversation(QString chatName);
    QCoro::Task<> markConversationRead(QString chatName);
    QCoro::Task<qint64> getAllUnreadCount();
    QCoro::Task<qint64> getMsgLastTime();
    // Up to 100 ids newer than time, oldest first; the time is that of the newest of them.
    QCoro::Task<ChatMsgIdPage> getMsgIDs(qint64 time);
    // Up to 200 ids newer than time, newest first; the time is that of the oldest of them.
    QCoro::Task<ChatMsgIdPage> getMsgIdsDesc(qint64 time);
    // Newest conversation first; conversations without a non-empty message and blocked peers are left out.
    QCoro::Task<QList<Conversation>> getConversations();
    // Outgoing rows of the account left "sending" (2) by a log-out or crash become "failed" (3), so a retry is
    // offered; rows queued in `chat_pending` and the given ids (still being sent or checked) stay. The count.
    QCoro::Task<qint64> failStuckSending(QStringList busyIds);

    QCoro::Task<> savePending(ChatPendingItem item) override;
    QCoro::Task<QList<ChatPendingItem>> duePending() override;
    // The local files of every queued item: the bubbles of their own messages may show them from this machine.
    QCoro::Task<QStringList> pendingLocalPaths();
    QCoro::Task<> bumpPendingRetry(QString id, qint64 retryCount, qint64 nextAttemptAt) override;
    QCoro::Task<> markPendingUploaded(QString id, QString content) override;
    QCoro::Task<> markPendingSent(QString id) override;
    QCoro::Task<> deletePending(QString id) override;

private:
    const Database& db() const;
    static QString account();
    static DbStatement insertMessage(const ChatMessage& message, const QString& account);
    QCoro::Task<ChatMsgIdPage> idPage(QString sql, qint64 time);
    QCoro::Task<> addSentColumn();

    // Names the account's file and refuses user names that could leave the databases folder.
    AccountDatabase m_store{QStringLiteral("chat.db"), schema()};
    Database m_db;
};
