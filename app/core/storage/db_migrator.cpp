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

QCoro::Task<> DbMigrator::migrateChat(QString user)
{
    std::optional<Database> oldDb = co_await openLegacy(legacyPath(QStringLiteral("skelby_chat.db")));
    if (!oldDb)
        co_return;
    std::optional<Database> newDb;
    std::exception_ptr error;
    try {
        const QString table = QStringLiteral("chat_msg");
        const QString owner = QStringLiteral("whos");
        const QList<QVariantMap> rows = co_await ownRows(*oldDb, table, owner, user);
        if (!rows.isEmpty()) {
            const QString name = DbNaming::file(QStringLiteral("chat.db"));
            const DbSchema asItIs;
            const DbOptions chatOptions = kChatDbOptions;
            newDb = co_await Database::open(name, asItIs, chatOptions);
            co_await copyRows(*oldDb, *newDb, table, rows);
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_await closeBoth(std::move(newDb), std::move(oldDb), error);
}

QCoro::Task<> DbMigrator::migrateContact(QString user)
{
    std::optional<Database> oldDb = co_await openLegacy(legacyPath(QStringLiteral("skelby_contact.db")));
    if (!oldDb)
        co_return;
    std::optional<Database> newDb;
    std::exception_ptr error;
    try {
        const QString name = DbNaming::file(QStringLiteral("contact.db"));
        const DbSchema asItIs;
        const DbOptions defaults;
        newDb = co_await Database::open(name, asItIs, defaults);
        const QString friends = QStringLiteral("friend");
        const QString friendOwner = QStringLiteral("username");
        const QList<QVariantMap> friendRows = co_await ownRows(*oldDb, friends, friendOwner, user);
        if (!friendRows.isEmpty())
            co_await copyRows(*oldDb, *newDb, friends, friendRows);
        const QString rooms = QStringLiteral("room");
        const QString roomOwner = QStringLiteral("whos");
        const QList<QVariantMap> roomRows = co_await ownRows(*oldDb, rooms, roomOwner, user);
        if (!roomRows.isEmpty())
            co_await copyRows(*oldDb, *newDb, rooms, roomRows);
    } catch (...) {
        error = std::current_exception();
    }
    co_await closeBoth(std::move(newDb), std::move(oldDb), error);
}

QCoro::Task<> DbMigrator::migrateStory(QString user)
{
    std::optional<Database> oldDb = co_await openLegacy(legacyPath(QStringLiteral("skelby_story.db")));
    if (!oldDb)
        co_return;
    std::optional<Database> newDb;
    std::exception_ptr error;
    try {
        const QString table = QStringLiteral("story");
        const QString owner = QStringLiteral("username");
        const QList<QVariantMap> rows = co_await ownRows(*oldDb, table, owner, user);
        if (!rows.isEmpty()) {
            const QString name = DbNaming::file(QStringLiteral("story.db"));
            const DbSchema asItIs;
            const DbOptions defaults;
            newDb = co_await Database::open(name, asItIs, defaults);
            co_await copyRows(*oldDb, *newDb, table, rows);
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_await closeBoth(std::move(newDb), std::move(oldDb), error);
}
