#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One chat room of which the member is a member; `whos` is the owner of the row.
struct Room {
    QString roomName;
    qint64 chatType = 0; // 1 group room, 2 centre room, 0 neither
    QString roomId;
    QString roomJid;
    QString nickname;
    QString avatar;
    QString members; // user names joined by ","
    QString manager;
    qint64 hideMember = 0;
    qint64 closeChat = 0;
    QString canChat; // user names joined by "," who may speak while chat is closed
    QString whos;
    QString createTime;
    QString editTime;

    // members split at ",", trimmed, empty pieces dropped, order kept.
    QStringList memberNames() const;

    struct Changes {
        std::optional<QString> nickname;
        std::optional<QString> avatar;
        std::optional<qint64> hideMember;
        std::optional<qint64> closeChat;
    };
    Room copyWith(const Changes& changes) const;

    QVariantMap toDb() const;
    static Room fromDb(const QVariantMap& row);

    bool operator==(const Room&) const = default;
};
