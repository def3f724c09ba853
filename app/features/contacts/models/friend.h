#pragma once

#include <QString>
#include <QVariantMap>

// One friend link of the signed-in member, as the server describes it; `username` is the owner of the link.
struct Friend {
    QString friendId;
    QString username;
    QString friendUser; // the friend's user name (column "friend")
    QString friendName;
    qint64 hideFriend = 0;
    qint64 canChat = 0;
    qint64 sendVideo = 0;
    qint64 seeHim = 0;
    qint64 seeGoal = 0;
    qint64 seeHappy = 0;
    qint64 seePlan = 0;
    qint64 seeAbo = 0;
    qint64 seeResult = 0;
    qint64 seeWisdom = 0;
    qint64 icNote = 0;
    qint64 insideNote = 0;
    qint64 closeMe = 0;
    QString createTime;

    // Every column of the table, in column order.
    QVariantMap toDb() const;
    static Friend fromDb(const QVariantMap& row);
    Friend copyWith(const QString& newFriendName) const;

    bool operator==(const Friend&) const = default;
};
