#pragma once

#include "features/contacts/models/friend.h"
#include "models/user.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QObject;

// The names the team todo pages show for user names: the member's own nickname, a friend's name, a cached member
// nickname, else the user name. Reads the signed-in member from the preferences at each call.
class TeamTodoNames {
public:
    using CachedNickname = std::function<std::optional<QString>(const QString& username)>;

    TeamTodoNames() = default;
    explicit TeamTodoNames(CachedNickname cachedNickname);

    void setFriends(QList<Friend> friends) { m_friends = std::move(friends); }
    const QList<Friend>& friends() const { return m_friends; }

    QString nicknameOf(const QString& username) const;
    // The pieces of a "," list, trimmed, empty ones dropped.
    static QStringList pieces(const QString& list);
    // A dialog title: tabs and carriage returns removed, then at most 15 UTF-16 code units, cut before a surrogate
    // pair rather than through it.
    static QString truncate15(const QString& text);

    using UserOf = std::function<QCoro::Task<std::optional<User>>(QString username)>;
    // Fills the member cache for the user names given (empty ones, repeats and the member's own left out), one
    // after another, so that the names are at hand for the next drawing. True when some name was asked for and
    // owner is still there; a name that cannot be found keeps its user name.
    static QCoro::Task<bool> preloadUsers(QObject* owner, QStringList usernames, UserOf userOf);

private:
    CachedNickname m_cachedNickname;
    QList<Friend> m_friends;
};
