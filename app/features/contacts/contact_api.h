#pragma once

#include "features/contacts/models/friend.h"
#include "features/contacts/models/room.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// The signed-in member's friend links ("user" getFriends) and rooms ("chat" getRoomsFromWeb), both in the server's
// parallel-list form. No state.
class ContactApi {
public:
    static ContactApi& instance();

    QCoro::Task<QList<Friend>> getFriendsFromServer();
    QCoro::Task<QList<Room>> getRoomsFromWeb();

    // One parallel list of an answer.
    static QStringList split(const nlohmann::ordered_json& value);

    // The map of a list answer. A blank text, an HTML page or anything that is no map raises ApiException: the
    // sync treats it as failed instead of as "no records".
    static nlohmann::ordered_json readAnswer(const QString& text);
    // The records of a decoded answer for owner; "result" other than true or "true" gives none.
    static QList<Friend> readFriends(const nlohmann::ordered_json& answer, const QString& owner);
    static QList<Room> readRooms(const nlohmann::ordered_json& answer, const QString& owner);
    // 1 for the group-room service, else 2 for the centre-room service, else 0 (the services of XmppSettings).
    static qint64 chatTypeOf(const QString& roomJid);

private:
    ContactApi() = default;

    QCoro::Task<nlohmann::ordered_json> listQuery(QString servlet, QString type, QString owner);
};
