#pragma once

#include "features/contacts/models/friend.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

private:
    CachedNickname m_cachedNickname;
    QList<Friend> m_friends;
};
