#pragma once

#include "features/story/models/story_pending_item.h"

#include <QList>

#include <qcoro/qcorotask.h>

// The upload queue's table (`story_pending`), on the connection of StoryDao. Database errors reach the caller.
class StoryPendingDao {
public:
    static StoryPendingDao& instance();

    // Every row, id ascending.
    QCoro::Task<QList<StoryPendingItem>> queryAll();
    // The waiting rows (state 0), id ascending.
    QCoro::Task<QList<StoryPendingItem>> queryWaiting();
    // A plain insert: a second row with the same pending id fails. Gives the new row's id.
    QCoro::Task<qint64> insert(StoryPendingItem item);
    QCoro::Task<> updateRetry(qint64 id, qint64 retryCount, qint64 state);
    QCoro::Task<> remove(qint64 id);
    // An upload's outcome in one transaction: the stored rows of its story id go (when above 0), the stored story
    // is saved and the queued row goes (when pendingRowId is above 0). A kill leaves either the queued row or the
    // stored story, never both or neither.
    QCoro::Task<> commitUpload(qint64 pendingRowId, StoryItem stored);

private:
    StoryPendingDao() = default;

    QCoro::Task<QList<StoryPendingItem>> query(QString where, QVariantList args);
};
