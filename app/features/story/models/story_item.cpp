/*
 * Converts stored story rows to StoryItem values and back, and derives the photo list and the
 * display time from their texts. fromMap and toMap share nine column names, so a row survives the
 * round trip; isPending and pendingId are no columns and fall back to their defaults.
 */
#include "features/story/models/story_item.h"

#include "core/utils/row_values.h"

StoryItem StoryItem::fromMap(const QVariantMap& row)
{
    StoryItem item;
    item.id = RowValues::number(row, "id");
    item.storyId = RowValues::number(row, "story_id");
    item.username = RowValues::text(row, "username");
    item.name = RowValues::text(row, "name");
    item.content = RowValues::text(row, "content");
    item.storyTime = RowValues::text(row, "story_time");
    item.photos = RowValues::text(row, "photos");
    item.createTime = RowValues::text(row, "create_time");
    item.editTime = RowValues::text(row, "edit_time");
    return item;
}

QVariantMap StoryItem::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("story_id"), storyId},
            {QStringLiteral("username"), username},
            {QStringLiteral("name"), name},
            {QStringLiteral("content"), content},
            {QStringLiteral("story_time"), storyTime},
            {QStringLiteral("photos"), photos},
            {QStringLiteral("create_time"), createTime},
            {QStringLiteral("edit_time"), editTime}};
}

QStringList StoryItem::photoList() const
{
    QStringList out;
    // The blank test trims, the stored entry does not: "a.jpg, ,b.jpg" splits into three and
    // yields two paths.
    for (const QString& entry : photos.split(QLatin1Char(','))) {
        if (!entry.trimmed().isEmpty())
            out << entry;
    }
    return out;
}

QString changeStoryTime(const QString& text)
{
    // The sign, when there is one, stays in front of the year.
    const bool negative = text.contains(QLatin1Char('-'));
    // Width of the year part: "2024" takes four characters, "-0044" five. Ten digits from month to
    // seconds must follow, so the shortest text that is reshaped has 14 characters, or 15 with the
    // sign.
    const qsizetype year = negative ? 5 : 4;
    if (text.size() < year + 10)
        return text;
    return text.left(year) + QLatin1Char('-') + text.mid(year, 2) + QLatin1Char('-') + text.mid(year + 2, 2) +
           QLatin1Char(' ') + text.mid(year + 4, 2) + QLatin1Char(':') + text.mid(year + 6, 2) + QLatin1Char(':') +
           text.mid(year + 8, 2);
}
