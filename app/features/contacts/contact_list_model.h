#pragma once

#include "features/contacts/models/contact_entry.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

// The contact controller's sections as rows ready to draw: a heading row per non-empty section, then its entries.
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
    };

    explicit ContactListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_rows.size()); }

    void setGroups(const QList<ContactGroup>& groups);

signals:
    void countChanged();

private:
    struct Row {
        bool heading = false;
        QString sectionKey;
        QString id;
        QString title;
        QString avatar;
        ContactEntryKind kind = ContactEntryKind::friend_;
    };

    QList<Row> m_rows;
};
