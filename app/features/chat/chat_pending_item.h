#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class ChatRow;

// One queued chat media upload, one row of `chat_pending`. Missing or NULL texts read as empty, integers as 0.
struct ChatPendingItem {
    QString id; // the message id of the queued message
    QString chatName;
    qint64 chatType = 0;
    qint64 msgType = 0; // 7 picture, 8 voice, 24 video, 25 lecture
    QString localPath;
    QString fileName;
    QString thumbPath;
    QString duration; // "mm:ss"; empty until measured
    qint64 voiceTime = 0;
    QString title;
    qint64 limitTime = 0;
    QString content;  // the body to send once uploaded
    qint64 stage = 0; // 0 to upload, 1 uploaded
    qint64 retryCount = 0;
    qint64 nextAttemptAt = 0;
    qint64 createTime = 0;
    // The stanza went out; only the row is left to remove. Added after the other clients' columns.
    bool sent = false;

    // The `chat_pending` columns in table order.
    static const QStringList& columns();

    static ChatPendingItem fromDb(const QVariantMap& row);
    static ChatPendingItem fromDb(const ChatRow& row);
    QVariantMap toDb() const;
    QVariantList toDbValues() const;

    bool uploaded() const { return stage == 1 && !content.isEmpty(); }

    bool operator==(const ChatPendingItem&) const = default;
};
