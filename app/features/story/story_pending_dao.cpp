/*
 * Keeps the queue of stories waiting for upload in the story_pending table. Each operation first
 * awaits the database that StoryDao owns, then runs its own SQL on it. Reads share one helper that
 * adds the filter and the ordering by id. Because the queue and the stored stories are reached
 * through the same database, finishing an upload can change both tables in one transaction.
 */
#include "features/story/story_pending_dao.h"

#include "features/story/story_dao.h"

StoryPendingDao& StoryPendingDao::instance()
{
    static StoryPendingDao dao;
    return dao;
}

// The where text goes into the SQL unchanged, so it must be fixed text with ? marks and never
// carry user input. The args fill those marks by position.
QCoro::Task<QList<StoryPendingItem>> StoryPendingDao::query(QString where, QVariantList args)
{
    const Database db = co_await StoryDao::instance().database();
    // The rows become items on the database worker: a restart with a thousand queued stories reads them twice, which
    // the UI thread would feel.
    std::function<StoryPendingItem(const DbRow&)> read = [](const DbRow& row) {
        QVariantMap values;
        for (int column = 0; column < row.columnCount(); ++column)
            values.insert(row.columnName(column), row.value(column));
        return StoryPendingItem::fromMap(values);
    };
    co_return co_await db.queryAs<StoryPendingItem>(QStringLiteral("SELECT * FROM story_pending ") + where +
                                                        QStringLiteral(" ORDER BY id ASC"),
                                                    args, std::move(read));
}

QCoro::Task<QList<StoryPendingItem>> StoryPendingDao::queryAll()
{
    const QString everyRow;
    const QVariantList noArgs;
    co_return co_await query(everyRow, noArgs);
}

QCoro::Task<QList<StoryPendingItem>> StoryPendingDao::queryWaiting()
{
    const QVariantList args{StoryPendingItem::kWaiting};
    co_return co_await query(QStringLiteral("WHERE state = ?"), args);
}

QCoro::Task<qint64> StoryPendingDao::insert(StoryPendingItem item)
{
    const Database db = co_await StoryDao::instance().database();
    const QVariantMap row = item.toMap();
    QStringList marks;
    // One mark is made per column: keys a, b and c give "(a, b, c) VALUES (?, ?, ?)". QVariantMap
    // lists keys() and values() in the same key order, so each value meets its own column.
    for (qsizetype i = 0; i < row.size(); ++i)
        marks << QStringLiteral("?");
    // The column names are toMap's own constants; every value is bound.
    const QString sql = QStringLiteral("INSERT INTO story_pending (%1) VALUES (%2) RETURNING id")
                            .arg(row.keys().join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const QList<QVariantMap> inserted = co_await db.query(sql, row.values());
    // RETURNING id hands the new id back as a result row; 0 means that no row came back.
    co_return inserted.isEmpty() ? 0 : inserted.first().value(QStringLiteral("id")).toLongLong();
}

QCoro::Task<> StoryPendingDao::updateRetry(qint64 id, qint64 retryCount, qint64 state)
{
    const Database db = co_await StoryDao::instance().database();
    const QVariantList args{retryCount, state, id};
    co_await db.execute(QStringLiteral("UPDATE story_pending SET retry_count = ?, state = ? WHERE id = ?"), args);
}

QCoro::Task<> StoryPendingDao::remove(qint64 id)
{
    const Database db = co_await StoryDao::instance().database();
    const QVariantList args{id};
    co_await db.execute(QStringLiteral("DELETE FROM story_pending WHERE id = ?"), args);
}

QCoro::Task<> StoryPendingDao::commitUpload(qint64 pendingRowId, StoryItem stored)
{
    const Database db = co_await StoryDao::instance().database();
    QVariantMap row = stored.toMap();
    // The new row must not bring the item's own id along, or the replace could hit another row
    // holding that id.
    row.remove(QStringLiteral("id"));
    std::function<QCoro::Task<>(Database)> body = [pendingRowId, row,
                                                   storyId = stored.storyId](Database tx) -> QCoro::Task<> {
        // With no story id above 0 nothing is deleted here, so stories that share the value 0 do
        // not wipe each other out.
        if (storyId > 0) {
            const QVariantList byStory{storyId};
            co_await tx.execute(QStringLiteral("DELETE FROM story WHERE story_id = ?"), byStory);
        }
        co_await tx.insertOrReplace(QStringLiteral("story"), row);
        if (pendingRowId > 0) {
            const QVariantList byRow{pendingRowId};
            co_await tx.execute(QStringLiteral("DELETE FROM story_pending WHERE id = ?"), byRow);
        }
    };
    // Held in a local so that it lives until the transaction has ended, also when that raises.
    const StoryDao::WriteMark mark = StoryDao::instance().markWrite();
    co_await db.transaction(std::move(body));
}
