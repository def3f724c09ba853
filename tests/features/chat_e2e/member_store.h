#pragma once

#include "core/storage/database.h"
#include "features/chat/chat_models.h"
#include "features/chat/chat_msg_dao.h"

#include "support/run_task.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Every message row of a member's chat store in dataFolder (read from the file, as another process left it), in time
// order; empty when the store is not there.
inline QList<ChatMessage> rowsOf(const QString& dataFolder, const QString& user)
{
    const QStringList files = QDir(dataFolder).entryList({QStringLiteral("*_") + user + QStringLiteral("_chat.db")});
    if (files.size() != 1)
        return {};
    Database db = *runTask(Database::open(QDir(dataFolder).filePath(files.first()), ChatMsgDao::schema()));
    const QList<QVariantMap> rows =
        *runTask(db.query(QStringLiteral("SELECT * FROM chat_msg ORDER BY create_time, message_id")));
    runVoidTask(db.close());
    QList<ChatMessage> out;
    for (const QVariantMap& row : rows)
        out << ChatMessage::fromDb(row);
    return out;
}

inline std::optional<ChatMessage> findBody(const QList<ChatMessage>& rows, const QString& body, qint64 inOrOut)
{
    for (const ChatMessage& m : rows) {
        if (m.msg == body && m.inOrOut == inOrOut)
            return m;
    }
    return std::nullopt;
}
