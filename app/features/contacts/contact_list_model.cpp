/*
 * Flattens contact sections into one list of rows that a QML view can draw directly. Either setter
 * rebuilds all rows inside a model reset: setGroups leaves out empty sections, while setSections
 * keeps every heading and shows entries only for open sections. data() then derives texts such as
 * the letter and the kind from the stored row.
 */
#include "features/contacts/contact_list_model.h"

#include "features/chat/avatar_service.h"

ContactListModel::ContactListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which would be a row, has no children.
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
        // A title "anna" gives "A"; an empty one gives a question mark.
        return row.title.isEmpty() ? QStringLiteral("?") : row.title.left(1).toUpper();
    case IsRoomRole:
        // Headings and "none" rows are stored with the friend kind, so they answer false here and
        // "friend" for KindRole. A view has to check isHeading and isNone first.
        return row.kind != ContactEntryKind::friend_;
    case KindRole:
        switch (row.kind) {
        case ContactEntryKind::centerRoom:
            return QStringLiteral("centerRoom");
        case ContactEntryKind::groupRoom:
            return QStringLiteral("groupRoom");
        case ContactEntryKind::friend_:
            return QStringLiteral("friend");
        }
        return {};
    case ExpandedRole:
        return row.expanded;
    case IsNoneRole:
        return row.none;
    case NameRole:
        return row.title;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    // QML delegates bind to these names, so changing one breaks them without a C++ error. The id
    // is called entryId because id is a reserved word in QML.
    return {{IsHeadingRole, "isHeading"}, {SectionKeyRole, "sectionKey"}, {IdRole, "entryId"},    {TitleRole, "title"},
            {AvatarUrlRole, "avatarUrl"}, {LetterRole, "letter"},         {IsRoomRole, "isRoom"}, {KindRole, "kind"},
            {ExpandedRole, "expanded"},   {IsNoneRole, "isNone"},         {NameRole, "name"}};
}

void ContactListModel::setGroups(const QList<ContactGroup>& groups)
{
    beginResetModel();
    m_rows.clear();
    for (const ContactGroup& group : groups) {
        if (group.entries.isEmpty())
            continue;
        // The values go by position, so they must follow the field order of Row. A heading uses
        // the section key as its id as well.
        m_rows.append({true, false, true, group.key, group.key, group.title, {}, ContactEntryKind::friend_});
        for (const ContactEntry& entry : group.entries)
            m_rows.append({false, false, true, group.key, entry.id, entry.name, entry.avatar, entry.kind});
    }
    endResetModel();
    emit countChanged();
}

// With an empty open section, a closed one of 2 entries and an open one of 3, the rows are 2 + 1 +
// 4 = 7.
void ContactListModel::setSections(const QList<ContactGroup>& groups, const QSet<QString>& expanded,
                                   const QString& noneText)
{
    beginResetModel();
    m_rows.clear();
    for (const ContactGroup& group : groups) {
        const bool open = expanded.contains(group.key);
        m_rows.append({true, false, open, group.key, group.key, group.title, {}, ContactEntryKind::friend_});
        if (!open)
            continue;
        if (group.entries.isEmpty())
            m_rows.append({false, true, true, group.key, {}, noneText, {}, ContactEntryKind::friend_});
        for (const ContactEntry& entry : group.entries)
            m_rows.append({false, false, true, group.key, entry.id, entry.name, entry.avatar, entry.kind});
    }
    endResetModel();
    // Sent after the reset has ended, so a reader of count gets the new number; it is also sent
    // when the number is unchanged.
    emit countChanged();
}
