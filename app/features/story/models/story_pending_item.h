#pragma once

#include "features/story/models/story_item.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// A story waiting in the upload queue: a row of `story_pending`, or an entry of the queue's memory list.
struct StoryPendingItem {
    static constexpr qint64 kWaiting = 0;
    static constexpr qint64 kSetAside = 2;

    qint64 id = 0; // row id (in the memory list: its position plus one)
    QString pendingId;
    QString username; // the member who queued it
    QString content;
    QString storyTime;
    qint64 storyId = 0; // the edited story's server id; 0 for a new story
    QString createTime; // the edited story's, else empty
    QString editTime;   // the edited story's as the editor opened it, else empty
    QStringList images; // server paths and local files, in the story's order
    qint64 retryCount = 0;
    qint64 state = kWaiting;
    QString createTimeDb; // local time of the enqueue, as a story time

    // Lenient like StoryItem::fromMap; images through splitImages.
    static StoryPendingItem fromMap(const QVariantMap& row);
    // The columns of `story_pending` without the id (the table gives it).
    QVariantMap toMap() const;

    // A line-feed list; empty lines dropped.
    static QStringList splitImages(const QString& value);
    QString imagesString() const { return images.join(QLatin1Char('\n')); }

    // The item the lists show for it: pending, photos joined with ",", a negative story id as 0.
    StoryItem toStoryItem() const;

    bool operator==(const StoryPendingItem&) const = default;
};
