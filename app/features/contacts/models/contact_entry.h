#pragma once

#include <QList>
#include <QString>

// The three sections of the contact list, in their order.
// ("friend_": the plain word is taken by the language.)
enum class ContactEntryKind { centerRoom, groupRoom, friend_ };

// One row of the contact list: a room (id is the room name) or a friend (id is the user name).
struct ContactEntry {
    QString id;
    QString name;
    QString avatar;
    ContactEntryKind kind = ContactEntryKind::friend_;

    ContactEntry copyWith(const QString& newAvatar) const;

    bool operator==(const ContactEntry&) const = default;
};

// One section; title already in the member's language.
struct ContactGroup {
    QString key; // "center", "group" or "friend"
    QString title;
    QList<ContactEntry> entries;

    bool operator==(const ContactGroup&) const = default;
};
