/*
 * Serves the blocked names as rows and completes them with nicknames and pictures that arrive
 * later. data() asks infoFor(), which answers from m_infos or queues lookUp(); the result goes
 * into the same hash, and rowsChangedFor() makes the view read the row again. The hash is keyed by
 * user name and not by row, so setNames() may replace the rows while look-ups are still running.
 */
#include "features/contacts/blocked_user_list_model.h"

#include "core/utils/async.h"
#include "features/chat/avatar_service.h"

BlockedUserListModel::BlockedUserListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int BlockedUserListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QString BlockedUserListModel::letterOf(const QString& username)
{
    return username.isEmpty() ? QStringLiteral("?") : username.left(1).toUpper();
}

QVariant BlockedUserListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const QString& username = m_names[index.row()];
    switch (role) {
    case UsernameRole:
        return username;
    case LetterRole:
        return letterOf(username);
    case DisplayNameRole: {
        const Info info = infoFor(username);
        return info.displayName.isEmpty() ? username : info.displayName;
    }
    case AvatarUrlRole:
        return infoFor(username).avatarUrl;
    default:
        return {};
    }
}

QHash<int, QByteArray> BlockedUserListModel::roleNames() const
{
    return {{UsernameRole, "username"},
            {DisplayNameRole, "displayName"},
            {AvatarUrlRole, "avatarUrl"},
            {LetterRole, "letter"}};
}

void BlockedUserListModel::setNames(const QStringList& names)
{
    // m_infos is left alone, so names that stay on the list keep their records and are not looked
    // up again.
    beginResetModel();
    m_names = names;
    endResetModel();
    emit countChanged();
}

BlockedUserListModel::Info BlockedUserListModel::infoFor(const QString& username) const
{
    const auto known = m_infos.constFind(username);
    if (known != m_infos.constEnd())
        return *known;
    // The empty record marks the name as asked. Display name and avatar of one row both come
    // through here, and without the mark each would start its own look-up.
    m_infos.insert(username, Info{});
    ++m_started;
    // Asked from inside data(): the look-up starts from the event loop, so a row never changes while it is read.
    auto* self = const_cast<BlockedUserListModel*>(this);
    // The model is the context object, so Qt drops the queued call if the model is destroyed
    // first.
    QMetaObject::invokeMethod(
        self, [self, username] { spawn(self->lookUp(username), QStringLiteral("[BlockList] look-up")); },
        Qt::QueuedConnection);
    return {};
}

QCoro::Task<> BlockedUserListModel::lookUp(QString username)
{
    Info found;
    try {
        if (m_lookup) {
            const std::optional<User> user = co_await guarded(this, m_lookup(username));
            if (user) {
                // A nickname of blanks becomes empty here, and data() then shows the user name.
                found.displayName = user->nickname.trimmed();
                found.avatarUrl =
                    user->avatar.trimmed().isEmpty() ? QString() : AvatarService::resolve(user->avatar.trimmed());
            }
        }
    } catch (const OwnerGone&) {
        // Must not fall into the catch-all below, which goes on to write to this model.
        throw;
    } catch (...) {
        // A failed look-up leaves the user name and the letter.
    }
    // Reached after a failure too: the empty record stays and there is no second try.
    m_infos.insert(username, found);
    rowsChangedFor(username);
}

void BlockedUserListModel::rowsChangedFor(const QString& username)
{
    // Runs through all rows, so a name listed twice is updated twice and one removed meanwhile not
    // at all. The letter depends on the user name alone and needs no update.
    for (int row = 0; row < m_names.size(); ++row) {
        if (m_names[row] == username)
            emit dataChanged(index(row), index(row), {DisplayNameRole, AvatarUrlRole});
    }
}
