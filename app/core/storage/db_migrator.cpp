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

#include <array>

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
    if (error)
        std::rethrow_exception(error);
}

} // namespace

QString DbMigrator::markPath(const QString& user)
{
    return QDir(databasesPath()).absoluteFilePath(kMarkPrefix + user + QStringLiteral(".done"));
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

    bool failed = false;
    const std::array<QCoro::Task<> (*)(QString), 3> copies{&DbMigrator::migrateChat, &DbMigrator::migrateContact,
                                                           &DbMigrator::migrateStory};
    for (auto copy : copies) {
        try {
            co_await copy(user);
        } catch (...) {
            failed = true;
        }
    }
    if (failed)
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

QCoro::Task<QStringList> DbMigrator::commonColumns(Database oldDb, QString oldTable, Database newDb,
                                                   QString newTable)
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
        if (it != row.constEnd())
            out.insert(column, it.value());
    }
    return out;
}

QCoro::Task<QList<QVariantMap>> DbMigrator::ownRows(Database oldDb, QString table, QString ownerColumn,
                                                    QString user)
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
    if (columns.isEmpty())
        throw DbError(SQLITE_ERROR, QStringLiteral("no table %1 to copy into yet").arg(table));
    QList<DbStatement> statements;
    statements.reserve(rows.size());
    for (const QVariantMap& row : rows)
        statements << DbStatement::insertOrReplace(table, pick(row, columns));
    co_await newDb.batch(statements);
}

QCoro::Task<> DbMigrator::copyFile(LegacyCopy copy, QString user)
{
    std::optional<Database> oldDb = co_await openLegacy(legacyPath(copy.legacyFile));
    if (!oldDb)
        co_return;
    std::optional<Database> newDb;
    std::exception_ptr error;
    try {
        const QString name = DbNaming::file(copy.baseName);
        const DbSchema asItIs;
        if (copy.openAtOnce)
            newDb = co_await Database::open(name, asItIs, copy.options);
        for (const auto& [table, owner] : copy.tables) {
            const QList<QVariantMap> rows = co_await ownRows(*oldDb, table, owner, user);
            if (rows.isEmpty())
                continue;
            if (!newDb)
                newDb = co_await Database::open(name, asItIs, copy.options);
            co_await copyRows(*oldDb, *newDb, table, rows);
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_await closeBoth(std::move(newDb), std::move(oldDb), error);
}

QCoro::Task<> DbMigrator::migrateChat(QString user)
{
    const LegacyCopy chat{QStringLiteral("skelby_chat.db"), QStringLiteral("chat.db"), kChatDbOptions, false,
                          {{QStringLiteral("chat_msg"), QStringLiteral("whos")}}};
    co_await copyFile(chat, std::move(user));
}

QCoro::Task<> DbMigrator::migrateContact(QString user)
{
    // The contact file is opened even when there is nothing to copy.
    const LegacyCopy contact{QStringLiteral("skelby_contact.db"),
                             QStringLiteral("contact.db"),
                             {},
                             true,
                             {{QStringLiteral("friend"), QStringLiteral("username")},
                              {QStringLiteral("room"), QStringLiteral("whos")}}};
    co_await copyFile(contact, std::move(user));
}

QCoro::Task<> DbMigrator::migrateStory(QString user)
{
    const LegacyCopy story{QStringLiteral("skelby_story.db"), QStringLiteral("story.db"), {}, false,
                           {{QStringLiteral("story"), QStringLiteral("username")}}};
    co_await copyFile(story, std::move(user));
}
