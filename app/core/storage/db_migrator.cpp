/*
 * Copies one member's rows from the shared files into the per-account files and records progress,
 * so finished work is not repeated. migrateIfNeeded walks the list from copies() and hands each
 * entry to copyFile, which reads the old file, checks the new one's tables, inserts the rows and
 * closes both. The outcome decides whether that copy is marked, and the overall mark needs every
 * copy to be marked. Marks and old files are found through databasesPath(), so that folder must be
 * set before the first call.
 */
#include "core/storage/db_migrator.h"

#include "core/storage/account_database.h"
#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "core/storage/db_error.h"
#include "core/storage/db_naming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace {

const QString kMarkPrefix = QStringLiteral("db_migrated_v1_");

QString legacyPath(const QString& name) { return QDir(databasesPath()).absoluteFilePath(name); }

// Closes both files whatever happened, then passes a failure on.
QCoro::Task<> closeBoth(std::optional<Database> a, std::optional<Database> b, std::exception_ptr error)
{
    if (a)
        co_await a->close();
    if (b)
        co_await b->close();
    // Rethrown only after the closes, so the caller sees the failure once the handles are given
    // up.
    if (error)
        std::rethrow_exception(error);
}

} // namespace

QString DbMigrator::markPath(const QString& user)
{
    // For the user "alice" this gives db_migrated_v1_alice.done. The name goes in unchanged, so it
    // must have passed isSafeUserName first.
    return QDir(databasesPath()).absoluteFilePath(kMarkPrefix + user + QStringLiteral(".done"));
}

QString DbMigrator::copyMarkPath(const QString& user, const QString& copy)
{
    return QDir(databasesPath())
        .absoluteFilePath(kMarkPrefix + user + QLatin1Char('.') + copy + QStringLiteral(".done"));
}

QCoro::Task<> DbMigrator::migrateIfNeeded()
{
    const QString user = AppPrefs::username();
    // An unsafe name never names a file, so it has no per-account files to copy into.
    if (user.isEmpty() || !DbNaming::isSafeUserName(user))
        co_return;
    const QString prefKey = AppPrefs::accountKey(kMarkPrefix);
    if (AppPrefs::value(prefKey).toBool() || QFileInfo::exists(markPath(user)))
        co_return;

    bool allDone = true;
    for (const LegacyCopy& copy : copies()) {
        const QString copyKey = prefKey + QLatin1Char('_') + copy.name;
        if (AppPrefs::value(copyKey).toBool() || QFileInfo::exists(copyMarkPath(user, copy.name)))
            continue;
        // Starts as Waiting because a throw from copyFile skips the assignment; the copy then
        // stays unmarked and is tried again.
        Outcome outcome = Outcome::Waiting;
        try {
            outcome = co_await copyFile(copy, user);
        } catch (...) {
            // Runs again at the next start.
        }
        if (outcome != Outcome::Done) {
            allDone = false;
            continue;
        }
        // Opening for writing creates an empty file, and only its existence is ever tested. If it
        // cannot be created, the preference below still marks the copy.
        QFile mark(copyMarkPath(user, copy.name));
        if (mark.open(QIODevice::WriteOnly))
            mark.close();
        co_await AppPrefs::setValue(copyKey, true);
    }
    // One unfinished copy holds back the overall mark; the next run then skips the copies marked
    // on their own and retries the rest.
    if (!allDone)
        co_return;

    QFile mark(markPath(user));
    if (mark.open(QIODevice::WriteOnly))
        mark.close();
    co_await AppPrefs::setValue(prefKey, true);
}

QCoro::Task<bool> DbMigrator::legacyFileExists(QString path) { co_return QFileInfo(path).isFile(); }

QCoro::Task<std::optional<Database>> DbMigrator::openLegacy(QString path)
{
    const DbSchema asItIs;
    const DbOptions readOnly{.readOnly = true};
    std::optional<Database> db;
    if (!co_await legacyFileExists(path))
        co_return db;
    try {
        db = co_await Database::open(path, asItIs, readOnly);
    } catch (const DbError&) {
        db.reset();
    }
    co_return db;
}

QCoro::Task<bool> DbMigrator::hasTable(Database db, QString name)
{
    const QString sql = QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    const QVariantList args{name};
    const QList<QVariantMap> rows = co_await db.query(sql, args);
    co_return !rows.isEmpty();
}

// Gives the shared names in the new table's column order: old columns id, body, extra and new
// columns id, pinned, body give id, body. A table that does not exist yields no rows here, so the
// result is then empty. Names are compared with their case.
QCoro::Task<QStringList> DbMigrator::commonColumns(Database oldDb, QString oldTable, Database newDb, QString newTable)
{
    // table_info takes its table as a bound value through the table-valued form.
    const QString sql = QStringLiteral("SELECT name FROM pragma_table_info(?)");
    const QVariantList oldArgs{oldTable};
    const QVariantList newArgs{newTable};
    const QList<QVariantMap> oldColumns = co_await oldDb.query(sql, oldArgs);
    const QList<QVariantMap> newColumns = co_await newDb.query(sql, newArgs);
    QSet<QString> old;
    for (const QVariantMap& row : oldColumns)
        old.insert(row.value(QStringLiteral("name")).toString());
    QStringList common;
    for (const QVariantMap& row : newColumns) {
        const QString name = row.value(QStringLiteral("name")).toString();
        if (old.contains(name))
            common << name;
    }
    co_return common;
}

QVariantMap DbMigrator::pick(const QVariantMap& row, const QStringList& columns)
{
    QVariantMap out;
    for (const QString& column : columns) {
        const auto it = row.constFind(column);
        // A column the row lacks is left out instead of being bound as NULL, so the new table's
        // default can apply.
        if (it != row.constEnd())
            out.insert(column, it.value());
    }
    return out;
}

// A missing table counts as having no rows, so copyFile simply finds nothing to copy from it.
QCoro::Task<QList<QVariantMap>> DbMigrator::ownRows(Database oldDb, QString table, QString ownerColumn, QString user)
{
    QList<QVariantMap> rows;
    if (!co_await hasTable(oldDb, table))
        co_return rows;
    // Both names are this file's own constants; only the user name is a value.
    const QString sql = QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?").arg(table, ownerColumn);
    const QVariantList args{user};
    rows = co_await oldDb.query(sql, args);
    co_return rows;
}

QCoro::Task<> DbMigrator::copyRows(Database oldDb, Database newDb, QString table, QList<QVariantMap> rows)
{
    const QStringList columns = co_await commonColumns(oldDb, table, newDb, table);
    // Empty means either that the target table is missing or that the two tables share no column;
    // in both cases there is nothing to insert into.
    if (columns.isEmpty())
        throw DbError(SQLITE_ERROR, QStringLiteral("no table %1 to copy into yet").arg(table));
    QList<DbStatement> statements;
    statements.reserve(rows.size());
    for (const QVariantMap& row : rows)
        statements << DbStatement::insertOrIgnore(table, pick(row, columns));
    // One batch is one transaction, so a table's rows go in together or not at all. Tables of the
    // same copy are separate batches; if a later one fails, the retry meets the earlier rows again
    // and insert-or-ignore keeps them.
    co_await newDb.batch(statements);
}

QCoro::Task<DbMigrator::Outcome> DbMigrator::copyFile(LegacyCopy copy, QString user)
{
    std::optional<Database> oldDb = co_await openLegacy(legacyPath(copy.legacyFile));
    if (!oldDb)
        co_return Outcome::Done;
    std::optional<Database> newDb;
    std::exception_ptr error;
    Outcome outcome = Outcome::Done;
    try {
        const QString name = DbNaming::file(copy.baseName);
        // Version 0 creates no tables and leaves the file's version alone, so a file first created
        // here still gets its onCreate when it is later opened with its real schema.
        const DbSchema asItIs;
        if (copy.openAtOnce)
            newDb = co_await Database::open(name, asItIs, copy.options);
        QList<std::pair<QString, QList<QVariantMap>>> found;
        for (const auto& [table, owner] : copy.tables) {
            QList<QVariantMap> rows = co_await ownRows(*oldDb, table, owner, user);
            if (!rows.isEmpty())
                found.append({table, std::move(rows)});
        }
        // Opening creates the file, so this waits until there are rows that need it.
        if (!found.isEmpty() && !newDb)
            newDb = co_await Database::open(name, asItIs, copy.options);
        // Every target first: a copy that cannot go in whole waits, so no table of it is copied twice.
        for (const auto& [table, rows] : found) {
            // With rows for both friend and room but only friend present in the new file, the
            // outcome is Waiting and the friend rows stay back too.
            if (!co_await hasTable(*newDb, table))
                outcome = Outcome::Waiting;
        }
        if (outcome == Outcome::Done) {
            for (const auto& [table, rows] : found)
                co_await copyRows(*oldDb, *newDb, table, rows);
        }
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the error is kept and the files
        // are closed after it.
        error = std::current_exception();
    }
    // Rethrows a kept error, so the outcome below is returned only when nothing failed.
    co_await closeBoth(std::move(newDb), std::move(oldDb), error);
    co_return outcome;
}

QList<DbMigrator::LegacyCopy> DbMigrator::copies()
{
    // The contact file is opened even when there is nothing to copy.
    return {
        {QStringLiteral("chat"),
         QStringLiteral("skelby_chat.db"),
         QStringLiteral("chat.db"),
         kChatDbOptions,
         false,
         {{QStringLiteral("chat_msg"), QStringLiteral("whos")}}},
        {QStringLiteral("contact"),
         QStringLiteral("skelby_contact.db"),
         QStringLiteral("contact.db"),
         {},
         true,
         {{QStringLiteral("friend"), QStringLiteral("username")}, {QStringLiteral("room"), QStringLiteral("whos")}}},
        {QStringLiteral("story"),
         QStringLiteral("skelby_story.db"),
         QStringLiteral("story.db"),
         {},
         false,
         {{QStringLiteral("story"), QStringLiteral("username")}}},
    };
}
