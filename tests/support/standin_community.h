#pragma once

#include "support/standin_server.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A seeded community behind the stand-in server: members, friend links and rooms, answered from this state by
// the "user" (getFriends, getUserFromWeb), "chat" (getRoomsFromWeb) and "safety" servlets. Tests change the state
// between requests; later tests add calls here.
class StandinCommunity {
public:
    struct Member {
        QString username;
        QString nickname;
        QString avatar;
    };
    struct FriendLink {
        QString owner;
        QString friendUser;
        QString friendName; // as the server lists it; may be empty
        QString friendId;   // empty: the answer leaves the id out
        int hidden = 0;
    };
    struct Room {
        QString name;
        QString nickname;
        QString jid;
        QStringList members;
        QString avatar;
    };

    // Registers the servlets on server; the community must outlive it.
    void serve(StandinServer& server);

    void addMember(const QString& username, const QString& nickname, const QString& avatar = {});
    void addFriend(FriendLink link) { friendLinks.append(std::move(link)); }
    void addRoom(Room room) { rooms.append(std::move(room)); }

    QList<Member> members;
    QList<FriendLink> friendLinks;
    QList<Room> rooms;

    // The safety servlet's answer; the reports it received are in `reports`.
    StandinReply safetyReply = StandinReply::json(R"({"result":"true"})");
    QList<StandinRequest> reports;

    // Runs inside a request's handling, before the answer leaves: lets a test change the client's state while that
    // request is in flight (the member logs out, a second sync starts).
    std::function<void(const StandinRequest&)> whileAnswering;

    // The answers as the server forms them.
    QByteArray friendsAnswer(const QString& owner) const;
    QByteArray roomsAnswer(const QString& owner) const;
    QByteArray memberAnswer(const QString& username) const;

private:
    StandinReply userServlet(const StandinRequest& request);
    StandinReply chatServlet(const StandinRequest& request);
};
