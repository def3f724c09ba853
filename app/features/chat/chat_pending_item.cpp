#include "features/chat/chat_pending_item.h"

#include "features/chat/chat_models.h"

const QStringList& ChatPendingItem::columns()
{
    static const QStringList cols = {
        QStringLiteral("id"),          QStringLiteral("chat_name"),  QStringLiteral("chat_type"),
        QStringLiteral("msg_type"),    QStringLiteral("local_path"), QStringLiteral("file_name"),
        QStringLiteral("thumb_path"),  QStringLiteral("duration"),   QStringLiteral("voice_time"),
        QStringLiteral("title"),       QStringLiteral("limit_time"), QStringLiteral("content"),
        QStringLiteral("stage"),       QStringLiteral("retry_count"), QStringLiteral("next_attempt_at"),
        QStringLiteral("create_time"),
    };
    return cols;
}

ChatPendingItem ChatPendingItem::fromDb(const QVariantMap& row)
{
    ChatPendingItem item;
    item.id = chatRowText(row, QStringLiteral("id"));
    item.chatName = chatRowText(row, QStringLiteral("chat_name"));
    item.chatType = chatRowInt(row, QStringLiteral("chat_type"));
    item.msgType = chatRowInt(row, QStringLiteral("msg_type"));
    item.localPath = chatRowText(row, QStringLiteral("local_path"));
    item.fileName = chatRowText(row, QStringLiteral("file_name"));
    item.thumbPath = chatRowText(row, QStringLiteral("thumb_path"));
    item.duration = chatRowText(row, QStringLiteral("duration"));
    item.voiceTime = chatRowInt(row, QStringLiteral("voice_time"));
    item.title = chatRowText(row, QStringLiteral("title"));
    item.limitTime = chatRowInt(row, QStringLiteral("limit_time"));
    item.content = chatRowText(row, QStringLiteral("content"));
    item.stage = chatRowInt(row, QStringLiteral("stage"));
    item.retryCount = chatRowInt(row, QStringLiteral("retry_count"));
    item.nextAttemptAt = chatRowInt(row, QStringLiteral("next_attempt_at"));
    item.createTime = chatRowInt(row, QStringLiteral("create_time"));
    return item;
}

QVariantList ChatPendingItem::toDbValues() const
{
    return {chatNonNullText(id),       chatNonNullText(chatName),  chatType,
            msgType,                   chatNonNullText(localPath), chatNonNullText(fileName),
            chatNonNullText(thumbPath), chatNonNullText(duration), voiceTime,
            chatNonNullText(title),    limitTime,                  chatNonNullText(content),
            stage,                     retryCount,                 nextAttemptAt,
            createTime};
}

QVariantMap ChatPendingItem::toDb() const
{
    QVariantMap row;
    const QVariantList values = toDbValues();
    const QStringList& cols = columns();
    for (qsizetype i = 0; i < cols.size(); ++i)
        row.insert(cols[i], values[i]);
    return row;
}
