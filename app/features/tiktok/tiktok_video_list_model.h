#pragma once

#include "features/tiktok/models/tiktok_video.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

// The feed's videos as rows ready for the pager: id, author, title and the absolute picture and video URLs.
class TikTokVideoListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by TikTokController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        VideoIdRole = Qt::UserRole + 1,
        UsernameRole,
        TitleRole,
        ImgUrlRole,
        VideoUrlRole,
    };

    explicit TikTokVideoListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_rows.size()); }

    // Replaces every row; rows already shown and kept at the front are not rebuilt.
    void setVideos(const QList<TikTokVideo>& videos);

signals:
    void countChanged();

private:
    struct Row {
        TikTokVideo video;
        QString imgUrl;
        QString videoUrl;
    };

    QList<Row> m_rows;
};
