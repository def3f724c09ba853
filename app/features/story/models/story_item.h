#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// One story note as the store keeps it and the lists show it. A queued upload is shown as one too (isPending).
struct StoryItem {
    qint64 id = 0;      // row id; 0 when the item does not come from the table
    qint64 storyId = 0; // the server's id; 0 while the server has not given one
    QString username;
    QString name; // kept for the column; always written empty
    QString content;
    QString storyTime;
    QString photos; // paths joined with ","
    QString createTime;
    QString editTime;
    bool isPending = false;
    QString pendingId;

    // Lenient: numbers may be texts, absent texts are empty.
    static StoryItem fromMap(const QVariantMap& row);
    // The nine columns of `story`, id included.
    QVariantMap toMap() const;

    // The photo paths; empty or blank entries dropped, the others untrimmed.
    QStringList photoList() const;
    bool isEmpty() const { return content.isEmpty() && photoList().isEmpty(); }

    bool operator==(const StoryItem&) const = default;
};

// Only texts and numbers: a list of them grows and shifts by moving memory.
Q_DECLARE_TYPEINFO(StoryItem, Q_RELOCATABLE_TYPE);

// The display form of a story time ("20240102030405" -> "2024-01-02 03:04:05", with a leading "-" kept before the
// year); the empty text stays empty, anything too short for its form comes back unchanged.
QString changeStoryTime(const QString& text);
