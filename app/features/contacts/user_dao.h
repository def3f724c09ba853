#pragma once

#include "core/storage/account_database.h"
#include "models/user.h"
#include "models/user_perm.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// The per-account cache of member records (`user`) and permission records (`user_perm`) in user.db. One
// object serves the whole process; every operation first moves to the current account's file. Failures of
// opening and of the queries reach the caller.
class UserDao {
public:
    static constexpr int kVersion = 5;

    static UserDao& instance();
    // The file's shape: creation, and every upgrade step from versions 1 to 4.
    static DbSchema schema();

    QCoro::Task<> open();
    // Writes every column, update_time = now. An empty user name writes nothing and opens nothing.
    QCoro::Task<> saveUser(User user);
    QCoro::Task<std::optional<User>> getUser(QString username);
    // The most recently written first.
    QCoro::Task<QList<User>> getAllUsers();
    // Patch an existing row (and its update_time); no row, no change.
    QCoro::Task<> updateAvatar(QString username, QString avatar);
    QCoro::Task<> updateScore(QString username, qint64 score);
    QCoro::Task<> saveUserPerm(UserPerm perm);
    // The empty record for an empty name or no row.
    QCoro::Task<UserPerm> getUserPermByUsername(QString username);

    // Closes the connection (tests; the app keeps it for the whole run).
    QCoro::Task<> close();

private:
    UserDao();

    QCoro::Task<> patch(QString username, QString column, QVariant value);

    AccountDatabase m_db;
};
