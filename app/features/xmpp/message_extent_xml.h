#pragma once

#include <QString>

#include <optional>

// The app's extension element of a message, parsed.
struct MessageExtentData {
    QString localId;
    QString offlineId;
    qint64 msgType = 0;
    qint64 createTime = 0; // epoch milliseconds
    qint64 editTime = 0;   // epoch milliseconds

    bool operator==(const MessageExtentData&) const = default;
};

// Writes and reads the `extension` element in the namespace "com.xml.extension".
class MessageExtentXml {
public:
    static QString build(qint64 createTime, qint64 editTime, const QString& localId, qint64 msgType,
                         const QString& offlineId);
    static MessageExtentData parse(const std::optional<QString>& extension);
};
