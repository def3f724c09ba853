/*
 * Wraps the SQLite C interface so that requests take and return Qt values and failures arrive as
 * DbError. Each request prepares a Statement on the stack, binds its values, steps through the
 * rows and finalizes the statement on leaving, also when something throws. Rows are read through
 * DbRow, which looks straight into the current statement, or are copied into maps that outlive it.
 * The connection is opened without SQLite's own locking, so it must not be used by two threads at
 * once.
 */
#include "core/storage/sqlite_connection.h"

#include "core/storage/database.h"
#include "core/storage/db_error.h"

#include <sqlite3.h>

namespace {

// The message is that of the connection's latest call, so this has to run before anything else
// touches the connection. Without a connection the general text for the code is used.
[[noreturn]] void fail(sqlite3* db, int code, const QString& what)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw DbError(code, what.isEmpty() ? detail : what + QStringLiteral(": ") + detail);
}

// Owns one prepared statement for the length of a request.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql)
        : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        // Points into text, which therefore has to live until the check below. "SELECT 1; SELECT
        // 2" leaves " SELECT 2" here and is refused; a tail of blanks passes.
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK)
            fail(db, rc, {});
        // SQLite reports success but gives no statement when the SQL is blank or only a comment.
        if (!m_stmt)
            throw DbError(SQLITE_MISUSE, QStringLiteral("empty statement"));
        // One statement per request keeps every value bound: nothing may ride along after a ';'.
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            sqlite3_finalize(m_stmt); // a throwing constructor runs no destructor
            throw DbError(SQLITE_MISUSE, QStringLiteral("only one statement per request"));
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }

    void bind(const QVariantList& args)
    {
        // The count must match because SQLite would read an unbound parameter as NULL without
        // complaint. A numbered parameter used twice, as in "a = ?1 OR b = ?1", counts once.
        const int expected = sqlite3_bind_parameter_count(m_stmt);
        if (expected != args.size())
            throw DbError(SQLITE_RANGE,
                          QStringLiteral("statement takes %1 values, %2 given").arg(expected).arg(args.size()));
        // SQLite numbers parameters from 1, the list from 0.
        for (int i = 0; i < args.size(); ++i)
            bindOne(i + 1, args.at(i));
    }

    // Gives true while there is a row to read.
    bool step()
    {
        // Any result other than a row or the end, such as a lock that outlasts the busy timeout,
        // becomes a DbError.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(m_db, rc, {});
    }

    // The row is only a view: the next step, a reset or the end of the statement makes its
    // contents invalid.
    DbRow current() const { return DbRow(m_stmt); }

    // Ready to run again with new values.
    void reset()
    {
        // The result can be ignored: it only repeats an error that step() has already thrown.
        sqlite3_reset(m_stmt);
        // A reset alone keeps the old values bound.
        sqlite3_clear_bindings(m_stmt);
    }

    // The map sorts by column name, so column order is lost, and of two columns with the same name
    // the later one wins. Give such columns an alias in the SQL.
    QVariantMap row() const
    {
        const DbRow row = current();
        QVariantMap out;
        const int n = row.columnCount();
        for (int c = 0; c < n; ++c)
            out.insert(row.columnName(c), row.value(c));
        return out;
    }

private:
    void bindOne(int index, const QVariant& value)
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                // A bool is stored as 0 or 1 and so reads back as an integer.
                rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                // SQLite integers are signed: a value above 9223372036854775807 wraps, so
                // 18446744073709551615 is stored as -1.
                rc = sqlite3_bind_int64(m_stmt, index, qint64(value.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite take its own copy, needed because bytes is gone
                // before the statement is stepped.
                rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            // Other types are stored in their text form; one that has none becomes an empty text,
            // not NULL.
            default: {
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(m_db, rc, {});
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

int DbRow::columnCount() const { return sqlite3_column_count(m_stmt); }

QString DbRow::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }

QVariant DbRow::value(int column) const
{
    // The type is that of the stored value, not the column's declaration, so it may differ from
    // row to row. NULL gives an invalid QVariant.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(*text(column));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return {};
    }
}

std::optional<QString> DbRow::text(int column) const
{
    // No conversion takes place: an integer 5 gives nullopt here, not "5", and integer() likewise
    // refuses the text "5".
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return std::nullopt;
    // Passing the byte length keeps a text with an embedded zero character whole.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                             sqlite3_column_bytes(m_stmt, column));
}

std::optional<qint64> DbRow::integer(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_INTEGER)
        return std::nullopt;
    return qint64(sqlite3_column_int64(m_stmt, column));
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path, bool readOnly)
{
    sqlite3* db = nullptr;
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still hands back a connection; its message has to be read before
        // it is closed.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(rc, message);
    }
    // From here on the connection has an owner, so a throw from the version check below closes it.
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db));
    // SQLite reads the header lazily; a foreign or corrupt file shows itself on the first read.
    connection->userVersion();
    return connection;
}

SqliteConnection::SqliteConnection(sqlite3* db)
    : m_db(db)
{
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(m_db); }

// Collects all rows in memory; if a later step fails, the rows read so far are dropped with the
// exception.
QList<QVariantMap> SqliteConnection::query(const QString& sql, const QVariantList& args)
{
    Statement statement(m_db, sql);
    statement.bind(args);
    QList<QVariantMap> rows;
    while (statement.step())
        rows.append(statement.row());
    return rows;
}

void SqliteConnection::forEachRow(const QString& sql, const QVariantList& args,
                                  const std::function<void(const DbRow&)>& each)
{
    Statement statement(m_db, sql);
    statement.bind(args);
    while (statement.step())
        each(statement.current());
}

qint64 SqliteConnection::execute(const QString& sql, const QVariantList& args)
{
    Statement statement(m_db, sql);
    statement.bind(args);
    // Stepping to the end completes the statement; rows it returns, as with RETURNING, are passed
    // over.
    while (statement.step()) {
    }
    // Counts rows changed directly by the latest INSERT, UPDATE or DELETE, without those changed
    // by triggers.
    return sqlite3_changes64(m_db);
}

// Opens no transaction of its own: if the third list fails, the first two stay applied unless the
// caller began one. With an empty list the SQL is still prepared and checked, but never run.
void SqliteConnection::executeEach(const QString& sql, const QList<QVariantList>& argsList)
{
    Statement statement(m_db, sql);
    for (const QVariantList& args : argsList) {
        statement.bind(args);
        while (statement.step()) {
        }
        // SQLite refuses to bind values to a statement that has been stepped and not reset.
        statement.reset();
    }
}

// Gives 0 when nothing has been inserted on this connection yet.
qint64 SqliteConnection::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int SqliteConnection::userVersion()
{
    Statement statement(m_db, QStringLiteral("PRAGMA user_version"));
    // A new file has version 0.
    return statement.step() ? statement.row().first().toInt() : 0;
}

void SqliteConnection::setUserVersion(int version)
{
    // PRAGMA takes no bound values; the version is an integer of our own, never outside input.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version), {});
}

void SqliteConnection::setBusyTimeout(int ms) { sqlite3_busy_timeout(m_db, ms); }

// WAL mode is recorded in the file itself, so later connections find it already set.
void SqliteConnection::setWalJournal() { query(QStringLiteral("PRAGMA journal_mode = WAL"), {}); }

// SQLite can roll back by itself after some errors, so the state is asked for here rather than
// tracked.
bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }
