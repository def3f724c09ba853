/*
 * Keeps the pager's rows in step with the list of videos it is given. setVideos() walks the old
 * rows and the new list side by side and announces each removal and insertion, while data() only
 * reads what a row stored when it was inserted.
 */
#include "features/tiktok/tiktok_video_list_model.h"

#include <algorithm>

TikTokVideoListModel::TikTokVideoListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int TikTokVideoListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TikTokVideoListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case VideoIdRole:
        return row.video.id;
    case UsernameRole:
        return row.video.username;
    case TitleRole:
        return row.video.title;
    case ImgUrlRole:
        return row.imgUrl;
    case VideoUrlRole:
        return row.videoUrl;
    default:
        return {};
    }
}

QHash<int, QByteArray> TikTokVideoListModel::roleNames() const
{
    return {{VideoIdRole, "videoId"},
            {UsernameRole, "username"},
            {TitleRole, "title"},
            {ImgUrlRole, "imgUrl"},
            {VideoUrlRole, "videoUrl"}};
}

void TikTokVideoListModel::setVideos(const QList<TikTokVideo>& videos)
{
    // Row by row, so the pager keeps the delegate (and its player) of every video that stays: a page appended
    // inserts its rows, a blocked author's videos are removed where they were.
    const qsizetype before = m_rows.size();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m_rows.size()) {
        if (j < videos.size() && m_rows[i].video == videos[j]) {
            ++i;
            ++j;
            continue;
        }
        // Decides between removing the old row and inserting a new one before it. Rows A B C
        // against B C D: A is not found and goes, B and C match, D is appended below. Rows A B
        // against X A B: A comes later, so X is inserted at 0. A hit also proves that j is within
        // videos, so videos[j] below is valid.
        const bool comesLater = std::find(videos.cbegin() + j, videos.cend(), m_rows[i].video) != videos.cend();
        if (!comesLater) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        m_rows.insert(i, {videos[j], videos[j].imgUrl(), videos[j].videoUrl()});
        endInsertRows();
        ++i;
        ++j;
    }
    if (j < videos.size()) {
        // Both bounds are inclusive: with 3 rows left and 5 videos, j is 3 and the new rows are 3
        // to 4.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + videos.size() - j - 1));
        for (; j < videos.size(); ++j)
            m_rows.append({videos[j], videos[j].imgUrl(), videos[j].videoUrl()});
        endInsertRows();
    }
    if (m_rows.size() != before)
        emit countChanged();
}
