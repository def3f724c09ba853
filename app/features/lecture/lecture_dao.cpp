/*
 * Keeps lectures in SQLite through coroutines that, apart from close, first await the current
 * account's database and then work on it. Rows and LectureItem values convert through toMap and
 * fromMap, whose keys are the column names. A sync gathers its deletion and its upserts into one
 * batch, while the other methods read or change rows directly.
 */
#include "features/lecture/lecture_dao.h"

#include "core/storage/db_naming.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The SQL texts spell the table name out themselves, so a rename has to reach them too.
const QString kTable = QStringLiteral("tb_lecture_list");

DbSchema lectureSchema()
{
    DbSchema schema;
    schema.version = LectureDao::kVersion;
    // UNIQUE on video_id is what makes insert-or-replace an upsert; without it each write would
    // add another row.
    schema.onCreate = {
        QStringLiteral("CREATE TABLE tb_lecture_list (id INTEGER PRIMARY KEY AUTOINCREMENT, video_id TEXT UNIQUE, "
                       "video_name TEXT, img_path TEXT, video_path TEXT, duration TEXT, create_time INTEGER)"),
    };
    return schema;
}

} // namespace

LectureDao::LectureDao()
    : m_account(QLatin1String(kBaseName), lectureSchema())
{
}

LectureDao& LectureDao::instance()
{
    static LectureDao dao;
    return dao;
}

QString LectureDao::currentFile() { return DbNaming::file(QLatin1String(kBaseName)); }

QCoro::Task<> LectureDao::close() { co_await m_account.close(); }

QCoro::Task<QList<LectureItem>> LectureDao::getAll()
{
    const Database db = co_await m_account.use();
    const QList<QVariantMap> rows = co_await db.query(
        QStringLiteral("SELECT video_id, video_name, img_path, video_path, duration, create_time FROM "
                       "tb_lecture_list ORDER BY create_time DESC"));
    QList<LectureItem> items;
    items.reserve(rows.size());
    // fromMap throws on a column of the wrong kind, so one such row fails the whole read instead
    // of being left out.
    for (const QVariantMap& row : rows)
        items.append(LectureItem::fromMap(row));
    co_return items;
}

// The item is taken by value, so the coroutine owns it while it waits for the database.
QCoro::Task<> LectureDao::upsert(LectureItem item)
{
    const Database db = co_await m_account.use();
    const QVariantMap row = item.toMap();
    co_await db.insertOrReplace(kTable, row);
}

QCoro::Task<> LectureDao::deleteById(QString videoId)
{
    const Database db = co_await m_account.use();
    const QVariantList args{videoId};
    co_await db.execute(QStringLiteral("DELETE FROM tb_lecture_list WHERE video_id = ?"), args);
}

QCoro::Task<QStringList> LectureDao::getAllIds()
{
    const Database db = co_await m_account.use();
    const QList<QVariantMap> rows = co_await db.query(QStringLiteral("SELECT video_id FROM tb_lecture_list"));
    QStringList ids;
    ids.reserve(rows.size());
    for (const QVariantMap& row : rows) {
        const QVariant id = row.value(QStringLiteral("video_id"));
        ids.append(id.isNull() ? QString() : id.toString());
    }
    co_return ids;
}

QCoro::Task<> LectureDao::removeAll()
{
    const Database db = co_await m_account.use();
    co_await db.execute(QStringLiteral("DELETE FROM tb_lecture_list"));
}

QCoro::Task<qint64> LectureDao::getLastTime()
{
    const Database db = co_await m_account.use();
    // MAX over an empty table still gives one row, holding NULL; IFNULL turns that into 0.
    const QList<QVariantMap> rows =
        co_await db.query(QStringLiteral("SELECT IFNULL(MAX(create_time), 0) AS last FROM tb_lecture_list"));
    co_return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("last")).toLongLong();
}

QCoro::Task<> LectureDao::applySync(std::optional<QSet<QString>> keep, QList<LectureItem> items)
{
    const Database db = co_await m_account.use();
    QList<DbStatement> statements;
    statements.reserve(items.size() + 1);
    // Without keep nothing is deleted, whereas an empty keep binds "[]" and deletes every row with
    // a non-empty id. With keep {a} and stored ids a, c and "", only c goes.
    if (keep) {
        QJsonArray ids;
        for (const QString& id : *keep)
            ids.append(id);
        // The kept ids travel as one bound JSON value, however many there are.
        statements.append({QStringLiteral("DELETE FROM tb_lecture_list WHERE IFNULL(video_id, '') <> '' AND "
                                          "video_id NOT IN (SELECT value FROM json_each(?))"),
                           {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))}});
    }
    // The upserts follow the deletion, and of two items with the same video_id the later one
    // stays.
    for (const LectureItem& item : items)
        statements.append(DbStatement::insertOrReplace(kTable, item.toMap()));
    if (!statements.isEmpty())
        co_await db.batch(std::move(statements));
}
