#pragma once

#include "features/story/models/story_item.h"

#include <QAbstractListModel>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// The shown stories as rows ready for the timeline: item key, display time, content, photo paths and addresses,
// the pending flag and id, and whether the action row shows. A new list changes the rows in place (removes,
// inserts, moves, changed rows; a whole new order as one layout change), never a reset, so a timeline keeps its
// place.
class StoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by StoryController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemKeyRole = Qt::UserRole + 1,
        StoryIdRole,
        StoryTimeRole,
        TimeTextRole,
        ContentRole,
        PhotosRole,
        PhotoUrlsRole,
        IsPendingRole,
        PendingIdRole,
        ShowsActionsRole,
        ShowsPendingMarkerRole,
    };

    explicit StoryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_rows.size()); }

    // isMine decides the action row; host the addresses of server photos.
    void setStories(const QList<StoryItem>& stories, bool isMine, const QString& host);
    QList<StoryItem> stories() const { return m_rows; }
    // The row's story as StoryItem::toMap gives it, with isPending and pendingId; empty for a row out of range.
    Q_INVOKABLE QVariantMap entryAt(int row) const;

    // "p:" and the pending id for a queued story, else "s:" and the story id.
    static QString itemKey(const StoryItem& item);
    // The address a view loads a photo path from: "blob:" as it is, a server path under host's images, a local
    // file as a file URL where local files are allowed, else empty (the view shows its error).
    static QString photoUrl(const QString& path, const QString& host, bool allowLocal = true);

signals:
    void countChanged();

private:
    // A row's identity, as itemKey and the how-many-th row of that key (rows stored twice stay rows of their own).
    struct RowKey {
        qint64 storyId = 0;
        QString pendingId;
        int copy = 0;
        bool pending = false;

        bool operator==(const RowKey&) const = default;
        friend size_t qHash(const RowKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.pending, key.storyId, key.pendingId, key.copy);
        }
    };

    // More moves than this and the kept rows are reordered by one layout change.
    static constexpr int kMaxMoves = 16;

    void changeRows(int first, int last);
    // How many single moves would bring the kept rows (present, between head and the tail) into keys' order;
    // counts no further than kMaxMoves + 1.
    int movesNeeded(const QList<RowKey>& keys, qsizetype head, qsizetype newEnd, qsizetype tail,
                    const QSet<RowKey>& present) const;
    // The kept rows in keys' order by one layout change, persistent indexes following their rows.
    void reorderKept(const QList<RowKey>& keys, qsizetype head, qsizetype newEnd, qsizetype tail,
                     const QSet<RowKey>& present);

    QList<StoryItem> m_rows;
    QList<RowKey> m_keys;
    bool m_isMine = false;
    QString m_host;
};
