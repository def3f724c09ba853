/*
 * Converts a queued upload between its struct and a `chat_pending` row, in both directions.
 * Reading goes through ChatRow, so a name-keyed map and a positional worker row share one fromDb
 * body. Writing produces a positional value list, which toDb pairs with the column names. The
 * enum, columns() and toDbValues() each spell out the same order, and nothing checks them against
 * each other, so a new column has to be added at the same position in all three.
 */
#include "features/chat/chat_pending_item.h"

#include "features/chat/chat_models.h"
#include "features/chat/chat_row.h"

namespace {

// Positions in `chat_pending`.
enum Column {
    // Counting starts at 0, so Id matches the first entry of columns() and Sent, 16, the last.
    Id,
    ChatName,
    ChatType,
    MsgType,
    LocalPath,
    FileName,
    ThumbPath,
    Duration,
    VoiceTime,
    Title,
    LimitTime,
    Content,
    Stage,
    RetryCount,
    NextAttemptAt,
    CreateTime,
    Sent
};

} // namespace

const QStringList& ChatPendingItem::columns()
{
    // Built once and kept for the whole run, so a ChatRow may hold a pointer to it.
    static const QStringList cols = {
        QStringLiteral("id"),          QStringLiteral("chat_name"),   QStringLiteral("chat_type"),
        QStringLiteral("msg_type"),    QStringLiteral("local_path"),  QStringLiteral("file_name"),
        QStringLiteral("thumb_path"),  QStringLiteral("duration"),    QStringLiteral("voice_time"),
        QStringLiteral("title"),       QStringLiteral("limit_time"),  QStringLiteral("content"),
        QStringLiteral("stage"),       QStringLiteral("retry_count"), QStringLiteral("next_attempt_at"),
        QStringLiteral("create_time"), QStringLiteral("sent"),
    };
    return cols;
}

// The temporary ChatRow only points at `row`, which is fine because it is used up before this call
// returns.
ChatPendingItem ChatPendingItem::fromDb(const QVariantMap& row) { return fromDb(ChatRow(row, columns())); }

ChatPendingItem ChatPendingItem::fromDb(const ChatRow& row)
{
    ChatPendingItem item;
    item.id = row.text(Id);
    item.chatName = row.text(ChatName);
    item.chatType = row.integer(ChatType);
    item.msgType = row.integer(MsgType);
    item.localPath = row.text(LocalPath);
    item.fileName = row.text(FileName);
    item.thumbPath = row.text(ThumbPath);
    item.duration = row.text(Duration);
    item.voiceTime = row.integer(VoiceTime);
    item.title = row.text(Title);
    item.limitTime = row.integer(LimitTime);
    item.content = row.text(Content);
    item.stage = row.integer(Stage);
    item.retryCount = row.integer(RetryCount);
    item.nextAttemptAt = row.integer(NextAttemptAt);
    item.createTime = row.integer(CreateTime);
    // Stored as a number: a missing or NULL column reads as 0 and so as not sent.
    item.sent = row.integer(Sent) != 0;
    return item;
}

QVariantList ChatPendingItem::toDbValues() const
{
    return {chatNonNullText(id),
            chatNonNullText(chatName),
            chatType,
            msgType,
            chatNonNullText(localPath),
            chatNonNullText(fileName),
            chatNonNullText(thumbPath),
            chatNonNullText(duration),
            voiceTime,
            chatNonNullText(title),
            limitTime,
            chatNonNullText(content),
            stage,
            retryCount,
            nextAttemptAt,
            createTime,
            qint64(sent ? 1 : 0)};
}

QVariantMap ChatPendingItem::toDb() const { return ChatRow::toMap(columns(), toDbValues()); }
