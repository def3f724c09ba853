#include "features/tiktok/tiktok_video_list_model.h"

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
    const qsizetype before = m_rows.size();
    qsizetype kept = 0;
    while (kept < m_rows.size() && kept < videos.size() && m_rows[kept].video == videos[kept])
        ++kept;
    // A page appended keeps the pager's current delegate alive: only the new rows are inserted.
    if (kept < m_rows.size()) {
        beginRemoveRows({}, int(kept), int(m_rows.size() - 1));
        m_rows.resize(kept);
        endRemoveRows();
    }
    if (kept < videos.size()) {
        beginInsertRows({}, int(kept), int(videos.size() - 1));
        for (qsizetype i = kept; i < videos.size(); ++i)
            m_rows.append({videos[i], videos[i].imgUrl(), videos[i].videoUrl()});
        endInsertRows();
    }
    if (m_rows.size() != before)
        emit countChanged();
}
