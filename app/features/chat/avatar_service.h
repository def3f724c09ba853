#pragma once

#include "models/user.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class UserDao;
template <typename T>
class SharedJob;

// The app-wide avatar stamp. Avatar URLs carry it ("t=" and the stamp) so that a changed picture is loaded anew
// instead of coming from an image cache; views bind to `stamp` to re-resolve when it moves.
class AvatarVersion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qint64 stamp READ stamp NOTIFY stampChanged)

public:
    // The stamp before the first bump: below 1, so URLs carry none.
    static constexpr qint64 kInitialStamp = 0;

    static AvatarVersion& instance();
    static AvatarVersion* create(QQmlEngine*, QJSEngine*);

    // Sets the stamp to the current time in epoch milliseconds and gives it.
    static qint64 bump();
    static qint64 current() { return instance().m_stamp; }

    qint64 stamp() const { return m_stamp; }

signals:
    void stampChanged();

private:
    AvatarVersion() = default;

    qint64 m_stamp = kInitialStamp;
};

// The memory cache of other members' public records and avatar paths, in front of the member store and the
// server: views ask it instead of the stores. Callers asking for the same member at the same time share one
// lookup. It lives for the whole run and is not emptied at log-out. UI thread only.
class AvatarService {
public:
    static AvatarService& instance();
    // A service of its own (tests); the app uses instance().
    AvatarService();
    ~AvatarService();

    // From memory, else the member store, else the server (then stored); nothing for an empty name or a member
    // that is known to be missing.
    QCoro::Task<std::optional<User>> userOf(QString username);
    // The avatar path of the record from userOf; "" when there is none.
    QCoro::Task<QString> userAvatarOf(QString username);
    // From memory or the member store only; "" when not there or on any error.
    QCoro::Task<QString> cachedAvatar(QString username);
    // From memory only.
    std::optional<QString> cachedNickname(const QString& username) const;
    // The record fetched from the server (joining a running lookup of the name); a fetch that starts here
    // publishes the member's score.
    QCoro::Task<std::optional<User>> refreshUser(QString username);
    // Takes over an avatar pushed by the server; false for an empty name or avatar, "null", or the known avatar.
    QCoro::Task<bool> applyRemoteAvatar(QString username, QString avatar);

    // The image URL of a stored path: relative paths under the images base of the stored server host, then
    // "t=" and the stamp (the app-wide one when none is given) when it is at least 1.
    static QString resolve(const QString& path, std::optional<qint64> stamp = std::nullopt);

private:
    using UserJob = SharedJob<std::optional<User>>;

    QCoro::Task<std::optional<User>> sharedUserLookup(QString username, bool fromServer, bool* started);
    QCoro::Task<std::optional<User>> localFirstLookup(QString username);
    QCoro::Task<std::optional<User>> serverLookup(QString username);
    QCoro::Task<std::optional<User>> storedUser(QString username);
    QCoro::Task<std::optional<User>> forgetWhenDone(QString username, QCoro::Task<std::optional<User>> lookup);
    void remember(const QString& username, const User& user);

    QHash<QString, QString> m_avatars;
    QHash<QString, std::optional<User>> m_users;
    QHash<QString, std::shared_ptr<UserJob>> m_userFetches;
    UserDao& m_userDao;
};
