#pragma once

#include "features/contacts/models/contact_entry.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QQmlEngine>

// The contact controller's sections as rows ready to draw: a heading row per non-empty section, then its entries.
// Given which sections are open (the contact list page), every section has its heading, an open one its entries
// or a "none" row, a closed one nothing more.
class ContactListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the contact controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IsHeadingRole = Qt::UserRole + 1,
        SectionKeyRole,
        IdRole,
        TitleRole, // the section's title on a heading, the display name on an entry
        AvatarUrlRole,
        LetterRole,
        IsRoomRole,
        KindRole,     // "centerRoom", "groupRoom" or "friend"
        ExpandedRole, // on a heading
        IsNoneRole,   // the row of an open section without entries
        NameRole,     // the entry's display name (the chat's title)
    };

    explicit ContactListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_rows.size()); }

    void setGroups(const QList<ContactGroup>& groups);
    void setSections(const QList<ContactGroup>& groups, const QSet<QString>& expanded, const QString& noneText);

signals:
    void countChanged();

private:
    struct Row {
        bool heading = false;
        bool none = false;
        bool expanded = true;
        QString sectionKey;
        QString id;
        QString title;
        QString avatar;
        ContactEntryKind kind = ContactEntryKind::friend_;
    };

    QList<Row> m_rows;
};
