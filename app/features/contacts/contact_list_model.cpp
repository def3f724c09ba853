#include "features/contacts/contact_list_model.h"

#include "features/chat/avatar_service.h"

ContactListModel::ContactListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case IsHeadingRole:
        return row.heading;
    case SectionKeyRole:
        return row.sectionKey;
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case AvatarUrlRole:
        return row.avatar.isEmpty() ? QString() : AvatarService::resolve(row.avatar);
    case LetterRole:
        return row.title.isEmpty() ? QStringLiteral("?") : row.title.left(1).toUpper();
    case IsRoomRole:
        return row.kind != ContactEntryKind::friend_;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    return {{IsHeadingRole, "isHeading"}, {SectionKeyRole, "sectionKey"}, {IdRole, "entryId"},   {TitleRole, "title"},
            {AvatarUrlRole, "avatarUrl"}, {LetterRole, "letter"},         {IsRoomRole, "isRoom"}};
}

void ContactListModel::setGroups(const QList<ContactGroup>& groups)
{
    beginResetModel();
    m_rows.clear();
    for (const ContactGroup& group : groups) {
        if (group.entries.isEmpty())
            continue;
        m_rows.append({true, group.key, group.key, group.title, {}, ContactEntryKind::friend_});
        for (const ContactEntry& entry : group.entries)
            m_rows.append({false, group.key, entry.id, entry.name, entry.avatar, entry.kind});
    }
    endResetModel();
    emit countChanged();
}
