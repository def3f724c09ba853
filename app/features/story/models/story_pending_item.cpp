/*
 * Carries a queued story between its table row, its form in memory and the item the lists show.
 * The photos change shape on the way: line feeds in the row, a string list in memory, commas in
 * the StoryItem.
 */
#include "features/story/models/story_pending_item.h"

#include "core/utils/row_values.h"

StoryPendingItem StoryPendingItem::fromMap(const QVariantMap& row)
{
    StoryPendingItem item;
    item.id = RowValues::number(row, "id");
    item.pendingId = RowValues::text(row, "pending_id");
    item.username = RowValues::text(row, "username");
    item.content = RowValues::text(row, "content");
    item.storyTime = RowValues::text(row, "story_time");
    item.storyId = RowValues::number(row, "story_id");
    item.createTime = RowValues::text(row, "create_time");
    item.editTime = RowValues::text(row, "edit_time");
    item.images = splitImages(RowValues::text(row, "images"));
    item.retryCount = RowValues::number(row, "retry_count");
    item.state = RowValues::number(row, "state");
    item.createTimeDb = RowValues::text(row, "create_time_db");
    return item;
}

QVariantMap StoryPendingItem::toMap() const
{
    return {{QStringLiteral("pending_id"), pendingId},       {QStringLiteral("username"), username},
            {QStringLiteral("story_id"), storyId},           {QStringLiteral("content"), content},
            {QStringLiteral("story_time"), storyTime},       {QStringLiteral("create_time"), createTime},
            {QStringLiteral("edit_time"), editTime},         {QStringLiteral("images"), imagesString()},
            {QStringLiteral("retry_count"), retryCount},     {QStringLiteral("state"), state},
            {QStringLiteral("create_time_db"), createTimeDb}};
}

QStringList StoryPendingItem::splitImages(const QString& value)
{
    // Skipping empty parts matters for a story without photos: an empty text would otherwise split
    // into one empty path. "a\n\nb\n" gives two entries.
    return value.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

StoryItem StoryPendingItem::toStoryItem() const
{
    StoryItem item;
    // The lists know 0 as "no server id yet", so -3 becomes 0 while 7 stays 7.
    item.storyId = qMax<qint64>(storyId, 0);
    item.username = username;
    item.content = content;
    item.storyTime = storyTime;
    item.photos = images.join(QLatin1Char(','));
    item.createTime = createTime;
    item.editTime = editTime;
    // These two mark the item as queued and lead back to its queue entry. The row id stays 0,
    // since the item has no row in the story table.
    item.isPending = true;
    item.pendingId = pendingId;
    return item;
}
