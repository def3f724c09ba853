#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

// The asynchronous SQLite layer.
//
// All SQLite work runs on one background worker thread (DbWorker); the UI thread awaits it with co_await and
// is resumed on its own event loop, in the order the requests were made. Only values cross the threads:
// SQL text, QVariant arguments and QVariantMap rows (column name -> value; INTEGER as qint64, REAL as double,
// TEXT as QString, BLOB as QByteArray, NULL as an invalid QVariant).
//
//     DbSchema schema{.version = 2,
//                     .onCreate = {"CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT DEFAULT '')"},
//                     .upgrades = {{.version = 2, .statements = {"ALTER TABLE note ADD COLUMN pinned INTEGER"}}}};
//     Database db = co_await Database::open("notes.db", schema);
//     co_await db.insertOrReplace("note", {{"id", 1}, {"body", text}});
//     const QList<QVariantMap> rows = co_await db.query("SELECT * FROM note WHERE id = ?", {1});
//
// Rules:
// - Values are always bound ("?" placeholders); one statement per request. Table and column names given to
//   insertOrReplace must be plain identifiers, else the request fails.
// - One connection per file: opening a file that is already open shares its connection; each handle from
//   open() must be closed once, and the connection closes with its last handle.
// - Every failure (SQLite's, a closed handle, a corrupt file) is thrown as DbError at the co_await.
// - Await from the UI thread (the thread of QCoreApplication), which must run its event loop.
// - GCC 12 mishandles braced temporaries inside a co_await expression (a braced map or list does not compile:
//   "array used as initializer"; a braced aggregate may crash): build them in local variables first, e.g.
//   `const QVariantMap row{{"id", 1}}; co_await db.insertOrReplace("t", row);`.
// - QCoro's co_return moves from a non-const lvalue: `co_return m_db;` empties the member. Return a local copy.

// One step of a schema upgrade: runs when the file's version is below `version`.
struct DbUpgradeStep {
    int version = 0;
    QStringList statements;
    // Each statement guarded on its own: a failing one is skipped and the next one runs.
    bool ignoreFailures = false;
};

// The versioned shape of a file. Version 0: open the file as it is (no steps, its version is left alone).
// A new file (version 0 on disk) runs onCreate; an older one runs every upgrade step above its version, in
// order; then the file takes `version`. Everything runs in one transaction: a failure leaves the file as it was.
// A file newer than `version` is opened as it is.
struct DbSchema {
    int version = 0;
    QStringList onCreate;
    std::vector<DbUpgradeStep> upgrades;
};

struct DbOptions {
    bool walJournal = false;
    // 0: SQLite's default (fail at once when another process holds the lock).
    int busyTimeoutMs = 0;
    // Read-only never creates the file; opening a missing file fails.
    bool readOnly = false;
};

struct sqlite3_stmt;

// One result row while the database worker reads it: values by column position, typed as query()'s rows.
// Valid only inside the reader it is handed to, on the worker thread.
class DbRow {
public:
    explicit DbRow(sqlite3_stmt* statement)
        : m_stmt(statement)
    {
    }

    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    // The value only when it is stored as that type; a cheap way past the QVariant for the common case.
    std::optional<QString> text(int column) const;
    std::optional<qint64> integer(int column) const;

private:
    sqlite3_stmt* m_stmt;
};

// One statement with its values, for batches.
struct DbStatement {
    QString sql;
    QVariantList args;

    // "INSERT OR REPLACE INTO table (columns...) VALUES (?...)" of the map; throws DbError for a name that is
    // not a plain identifier.
    static DbStatement insertOrReplace(const QString& table, const QVariantMap& values);
    // Keeps a row that is there already (same key) as it is.
    static DbStatement insertOrIgnore(const QString& table, const QVariantMap& values);

private:
    static DbStatement insertWith(const QString& verb, const QString& table, const QVariantMap& values);
};

class Database {
public:
    // A handle that is not open; every request on it fails.
    Database() = default;

    // Opens (creating when absent, unless read-only) the file and brings it to the schema's version. A relative
    // path is taken inside the databases folder (databasesPath()).
    static QCoro::Task<Database> open(QString path, DbSchema schema = {}, DbOptions options = {});

    bool isOpen() const;
    // The absolute path of the file ("" when not open).
    QString path() const;

    QCoro::Task<QList<QVariantMap>> query(QString sql, QVariantList args = {}) const;
    // Like query(), but `read` turns each row into a T on the worker thread as SQLite gives it: no map per row,
    // which is what large results pay most for. `read` runs on another thread, so it touches nothing but the row
    // and what it captured by value; an exception it throws fails the request with a DbError.
    template <typename T>
    QCoro::Task<QList<T>> queryAs(QString sql, QVariantList args, std::function<T(const DbRow&)> read) const
    {
        auto rows = std::make_shared<QList<T>>();
        std::function<void(const DbRow&)> each = [rows, read = std::move(read)](const DbRow& row) {
            rows->append(read(row));
        };
        co_await forEachRow(std::move(sql), std::move(args), std::move(each));
        co_return std::move(*rows);
    }
    // Gives the number of rows changed.
    QCoro::Task<qint64> execute(QString sql, QVariantList args = {}) const;
    // Gives the row id of the inserted row.
    QCoro::Task<qint64> insertOrReplace(QString table, QVariantMap values) const;
    // All statements in one transaction and one trip to the worker: all of them are applied or none.
    QCoro::Task<> batch(QList<DbStatement> statements) const;
    // Runs body between BEGIN and COMMIT; body's requests go through the handle it is given. When body throws,
    // everything is rolled back and the error goes on to the caller. Other requests on this connection wait until
    // the transaction ends, so body must not await them (that would never end).
    QCoro::Task<> transaction(std::function<QCoro::Task<>(Database)> body) const;
    // Gives up this handle; the connection closes with the last handle of the file. Closing twice is harmless.
    QCoro::Task<> close();

    // The connections open right now (all files); for tests and diagnostics.
    static QCoro::Task<int> openConnectionCount();

private:
    struct Handle;
    Database(std::shared_ptr<Handle> handle, quint64 transaction);

    QCoro::Task<> forEachRow(QString sql, QVariantList args, std::function<void(const DbRow&)> each) const;

    quint64 checkedConnection() const;

    std::shared_ptr<Handle> m_handle;
    quint64 m_transaction = 0;
    std::shared_ptr<bool> m_transactionOpen;
};
