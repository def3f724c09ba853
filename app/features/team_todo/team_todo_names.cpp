/*
 * Turns user names into the names shown on screen and prepares the lists those names come from.
 * nicknameOf tries its sources in order of cost and falls back to the user name, so a known member
 * never shows blank. preloadUsers fetches missing members one at a time; the caller redraws once
 * it returns true.
 */
#include "features/team_todo/team_todo_names.h"

#include "core/storage/app_prefs.h"
#include "core/utils/async.h"

TeamTodoNames::TeamTodoNames(CachedNickname cachedNickname)
    : m_cachedNickname(std::move(cachedNickname))
{
}

QString TeamTodoNames::nicknameOf(const QString& username) const
{
    if (username.isEmpty())
        return {};
    if (username == AppPrefs::username()) {
        const QString own = AppPrefs::nickname().trimmed();
        return own.isEmpty() ? username : own;
    }
    for (const Friend& f : m_friends) {
        if (f.friendUser == username)
            return f.friendName.isEmpty() ? username : f.friendName;
    }
    if (m_cachedNickname) {
        const QString cached = m_cachedNickname(username).value_or(QString()).trimmed();
        if (!cached.isEmpty())
            return cached;
    }
    return username;
}

QStringList TeamTodoNames::pieces(const QString& list)
{
    QStringList out;
    for (const QString& piece : list.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

QString TeamTodoNames::truncate15(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\t')).remove(QLatin1Char('\r'));
    if (cleaned.size() <= 15)
        return cleaned;
    // Index 14 is the last unit kept. A high surrogate there has its other half at index 15, so
    // cutting at 15 would leave half a character; 14 units are kept instead.
    const qsizetype cut = cleaned.at(14).isHighSurrogate() ? 14 : 15;
    return cleaned.left(cut);
}

QCoro::Task<bool> TeamTodoNames::preloadUsers(QObject* owner, QStringList usernames, UserOf userOf)
{
    QStringList names;
    for (const QString& name : usernames) {
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    names.removeAll(AppPrefs::username());
    if (names.isEmpty() || !userOf)
        co_return false;
    for (const QString& name : names) {
        try {
            co_await guarded(owner, userOf(name));
        } catch (const OwnerGone&) {
            // With the owner gone nobody can redraw, so the remaining names are not asked for;
            // other failures only skip their own name.
            co_return false;
        } catch (...) {
            // A member that cannot be found keeps the user name.
        }
    }
    co_return true;
}
