#pragma once

#include <QList>
#include <QString>

// The nine sections of another member's page (and of their happiness page): the permission that shows each, its
// icon and label, and the route that opens it.
struct SectionEntry {
    QString key;
    QString icon; // resource path of the picture
    QString label;
};

namespace SectionEntries {

// In their fixed order, labels in the member's language.
QList<SectionEntry> all();
// text as one URI component of a route.
QString encoded(const QString& text);
// The route of a section for the member, reached through chatName (may be empty); empty for an unknown key.
QString routeOf(const QString& key, const QString& username, const QString& chatName);

} // namespace SectionEntries
