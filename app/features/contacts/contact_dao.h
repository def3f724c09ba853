#pragma once

#include "core/storage/account_database.h"
#include "features/contacts/models/friend.h"
#include "features/contacts/models/room.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// Raised when the store is used before open().
class ContactDaoNotOpen : public std::logic_error {
public:
    ContactDaoNotOpen();
};

// The per-account friend and room tables (contact.db). One instance serves the whole process; every user calls
// open() before use, which follows the signed-in account.
class ContactDao {
public:
    static constexpr int kVersion = 1;
    static ContactDao& instance();

    QCoro::Task<> open();
    // Gives the file back; the next use must open again.
    QCoro::Task<> close();

    QCoro::Task<> saveRoom(Room room);
    QCoro::Task<std::optional<Room>> getRoom(QString roomName, QString owner);
    QCoro::Task<QList<Room>> getAllRooms(QString owner);
    QCoro::Task<QList<Room>> getAllGroupRooms(QString owner);
    QCoro::Task<QList<Room>> getAllCenterRooms(QString owner);

    QCoro::Task<> saveFriend(Friend link);
    // Several links in one trip and one transaction, in this order.
    QCoro::Task<> saveFriends(QList<Friend> links);
    // Visible friends of owner, in insertion order (a replaced row counts as newly inserted).
    QCoro::Task<QList<Friend>> getFriends(QString owner);
    // Hidden friends count.
    QCoro::Task<bool> isMyFriend(QString owner, QString other);
    // Ids of every row, whatever its owner.
    QCoro::Task<QStringList> getAllFriendIds();
    QCoro::Task<> deleteFriendById(QString friendId);
    QCoro::Task<> clearFriends(QString owner);
    QCoro::Task<> clearRooms(QString owner);
    // The owner's rooms and friends become exactly these, in this order, in one transaction: a failure keeps the
    // old rows. Rows of other owners whose friend id is not among these go too (the ids are the server's).
    QCoro::Task<> replaceAll(QString owner, QList<Room> rooms, QList<Friend> friends);

    // The file the store is open for ("" before the first open).
    QString fileName() const { return m_fileName; }

private:
    ContactDao();

    const Database& db() const;
    QCoro::Task<QList<Room>> queryRooms(QString where, QVariantList args);

    AccountDatabase m_account;
    Database m_db;
    QString m_fileName;
};
