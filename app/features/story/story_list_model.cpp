#include "features/story/story_list_model.h"

#include "core/config/app_config.h"
#include "features/story/story_api.h"
#include "features/story/story_platform_io.h"

#include <QHash>
#include <QSet>
#include <QUrl>

StoryListModel::StoryListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int StoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QString StoryListModel::itemKey(const StoryItem& item)
{
    return item.isPending ? QStringLiteral("p:") + item.pendingId
                          : QStringLiteral("s:") + QString::number(item.storyId);
}

QString StoryListModel::photoUrl(const QString& path, const QString& host, bool allowLocal)
{
    if (path.startsWith(QLatin1String("blob:")))
        return path;
    if (StoryApi::isServerImagePath(path))
        return AppConfig::resourceUrl(host, path);
    return allowLocal ? localFileImage(path).toString() : QString();
}

QVariantMap StoryListModel::entryAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const StoryItem& item = m_rows.at(row);
    QVariantMap map = item.toMap();
    map.insert(QStringLiteral("isPending"), item.isPending);
    map.insert(QStringLiteral("pendingId"), item.pendingId);
    return map;
}

QVariant StoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const StoryItem& item = m_rows[index.row()];
    switch (role) {
    case ItemKeyRole:
        return itemKey(item);
    case StoryIdRole:
        return item.storyId;
    case StoryTimeRole:
        return item.storyTime;
    case TimeTextRole:
        return changeStoryTime(item.storyTime);
    case ContentRole:
        return item.content;
    case PhotosRole:
        return item.photoList();
    case PhotoUrlsRole: {
        QStringList urls;
        // Files on this machine only for the own queued stories, as the queue recorded them; a stored story's
        // other path names nothing here.
        for (const QString& path : item.photoList())
            urls << photoUrl(path, m_host, item.isPending);
        return urls;
    }
    case IsPendingRole:
        return item.isPending;
    case PendingIdRole:
        return item.pendingId;
    case ShowsActionsRole:
        return m_isMine && !item.isPending;
    case ShowsPendingMarkerRole:
        return item.isPending && !item.content.isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> StoryListModel::roleNames() const
{
    return {{ItemKeyRole, "itemKey"},
            {StoryIdRole, "storyId"},
            {StoryTimeRole, "storyTime"},
            {TimeTextRole, "timeText"},
            {ContentRole, "content"},
            {PhotosRole, "photos"},
            {PhotoUrlsRole, "photoUrls"},
            {IsPendingRole, "isPending"},
            {PendingIdRole, "pendingId"},
            {ShowsActionsRole, "showsActions"},
            {ShowsPendingMarkerRole, "showsPendingMarker"}};
}

void StoryListModel::changeRows(int first, int last)
{
    if (first <= last)
        emit dataChanged(index(first), index(last));
}

int StoryListModel::movesNeeded(const QList<RowKey>& keys, qsizetype head, qsizetype newEnd, qsizetype tail,
                                const QSet<RowKey>& present) const
{
    // The walk below moves a kept row whenever it is not the first one not yet placed.
    const qsizetype oldEnd = m_keys.size() - tail;
    QSet<RowKey> movedUp;
    qsizetype next = head;
    int moves = 0;
    for (qsizetype i = head; i < newEnd && moves <= kMaxMoves; ++i) {
        if (!present.contains(keys[i]))
            continue;
        while (next < oldEnd && movedUp.contains(m_keys[next]))
            ++next;
        if (next < oldEnd && m_keys[next] == keys[i]) {
            ++next;
            continue;
        }
        movedUp.insert(keys[i]);
        ++moves;
    }
    return moves;
}

void StoryListModel::reorderKept(const QList<RowKey>& keys, qsizetype head, qsizetype newEnd, qsizetype tail,
                                 const QSet<RowKey>& present)
{
    const qsizetype oldEnd = m_keys.size() - tail;
    QHash<RowKey, qsizetype> oldRow;
    oldRow.reserve(oldEnd - head);
    for (qsizetype i = head; i < oldEnd; ++i)
        oldRow.insert(m_keys[i], i);
    // newRow[old row - head] = the row it takes.
    QList<qsizetype> newRow(oldEnd - head, -1);
    QList<StoryItem> rows;
    QList<RowKey> rowKeys;
    rows.reserve(oldEnd - head);
    rowKeys.reserve(oldEnd - head);
    for (qsizetype i = head; i < newEnd; ++i) {
        if (!present.contains(keys[i]))
            continue;
        const qsizetype from = oldRow.value(keys[i]);
        newRow[from - head] = head + rows.size();
        rows << std::move(m_rows[from]);
        rowKeys << keys[i];
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int row = index.row();
        const bool kept = row >= head && row < oldEnd;
        after << this->index(kept ? static_cast<int>(newRow[row - head]) : row, index.column());
    }
    std::move(rows.begin(), rows.end(), m_rows.begin() + head);
    std::copy(rowKeys.cbegin(), rowKeys.cend(), m_keys.begin() + head);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void StoryListModel::setStories(const QList<StoryItem>& stories, bool isMine, const QString& host)
{
    const int before = count();
    const bool everyRow = isMine != m_isMine || host != m_host;
    m_isMine = isMine;
    m_host = host;

    QList<RowKey> keys;
    keys.reserve(stories.size());
    QHash<RowKey, int> seen;
    seen.reserve(stories.size());
    for (const StoryItem& item : stories) {
        RowKey key{.storyId = item.isPending ? 0 : item.storyId,
                   .pendingId = item.isPending ? item.pendingId : QString(),
                   .pending = item.isPending};
        key.copy = seen[key]++;
        keys << std::move(key);
    }

    // A new list mostly differs from the shown one in a few rows (a queued story on top, one deleted): rows of
    // the same keys at both ends stay where they are, and only the part between is matched up.
    qsizetype head = 0;
    while (head < keys.size() && head < m_keys.size() && m_keys[head] == keys[head])
        ++head;
    qsizetype tail = 0;
    while (tail < keys.size() - head && tail < m_keys.size() - head &&
           m_keys[m_keys.size() - 1 - tail] == keys[keys.size() - 1 - tail])
        ++tail;
    const qsizetype newEnd = keys.size() - tail;
    const qsizetype oldEnd = m_keys.size() - tail;
    QSet<RowKey> wanted;
    if (oldEnd > head)
        wanted = QSet<RowKey>(keys.cbegin() + head, keys.cbegin() + newEnd);

    // Rows that leave, in runs from the end.
    for (int i = static_cast<int>(oldEnd) - 1; i >= head;) {
        if (wanted.contains(m_keys[i])) {
            --i;
            continue;
        }
        int first = i;
        while (first > head && !wanted.contains(m_keys[first - 1]))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        m_keys.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Every row left is wanted; walk the new list, moving kept rows up and inserting new ones in runs (keys are
    // unique, so an inserted one is never looked for again).
    const QSet<RowKey> present(m_keys.cbegin() + head, m_keys.cend() - tail);
    // A list in another order (the server's against the stored one) would move thousands of rows one at a time:
    // past a few moves the kept rows take their new order in one layout change instead.
    if (movesNeeded(keys, head, newEnd, tail, present) > kMaxMoves)
        reorderKept(keys, head, newEnd, tail, present);
    int changedFirst = -1;
    const auto flushChanged = [&](int upTo) {
        if (changedFirst >= 0)
            changeRows(changedFirst, upTo);
        changedFirst = -1;
    };
    for (int i = 0; i < keys.size();) {
        if (i < count() && m_keys[i] == keys[i]) {
            if (everyRow || !(m_rows[i] == stories[i])) {
                m_rows[i] = stories[i];
                if (changedFirst < 0)
                    changedFirst = i;
            } else {
                flushChanged(i - 1);
            }
            ++i;
            continue;
        }
        flushChanged(i - 1);
        if (!present.contains(keys[i])) {
            int last = i;
            while (last + 1 < newEnd && !present.contains(keys[last + 1]))
                ++last;
            beginInsertRows({}, i, last);
            m_rows.insert(i, last - i + 1, StoryItem{});
            m_keys.insert(i, last - i + 1, RowKey{});
            for (int j = i; j <= last; ++j) {
                m_rows[j] = stories[j];
                m_keys[j] = keys[j];
            }
            endInsertRows();
            i = last + 1;
            continue;
        }
        // A kept row further down: move it here.
        int from = i + 1;
        while (m_keys[from] != keys[i])
            ++from;
        beginMoveRows({}, from, from, {}, i);
        m_rows.move(from, i);
        m_keys.move(from, i);
        endMoveRows();
        m_rows[i] = stories[i];
        changeRows(i, i);
    }
    flushChanged(count() - 1);
    if (count() != before)
        emit countChanged();
}
