#include "features/chat/chat_pending_item.h"

#include "features/chat/chat_models.h"

namespace {

QString text(const QVariantMap& row, const QString& key) { return chatValueText(row.value(key)); }

qint64 integer(const QVariantMap& row, const QString& key)
{
    const QVariant v = row.value(key);
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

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
    item.id = text(row, QStringLiteral("id"));
    item.chatName = text(row, QStringLiteral("chat_name"));
    item.chatType = integer(row, QStringLiteral("chat_type"));
    item.msgType = integer(row, QStringLiteral("msg_type"));
    item.localPath = text(row, QStringLiteral("local_path"));
    item.fileName = text(row, QStringLiteral("file_name"));
    item.thumbPath = text(row, QStringLiteral("thumb_path"));
    item.duration = text(row, QStringLiteral("duration"));
    item.voiceTime = integer(row, QStringLiteral("voice_time"));
    item.title = text(row, QStringLiteral("title"));
    item.limitTime = integer(row, QStringLiteral("limit_time"));
    item.content = text(row, QStringLiteral("content"));
    item.stage = integer(row, QStringLiteral("stage"));
    item.retryCount = integer(row, QStringLiteral("retry_count"));
    item.nextAttemptAt = integer(row, QStringLiteral("next_attempt_at"));
    item.createTime = integer(row, QStringLiteral("create_time"));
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
