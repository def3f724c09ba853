/*
 * Runs SQLite work for coroutines by packing it into closures that DbWorker executes against a
 * connection, then awaiting the reply and turning a failed one into DbError. Database::open
 * obtains a connection number, and later statements send it together with a transaction number,
 * which is 0 outside a transaction. Copies of a Database share one Handle, so closing one closes
 * the others. transaction() hands its body a separate Database that carries the new transaction
 * number and is refused once the body has ended.
 */
#include "core/storage/database.h"

#include "core/storage/database_factory.h"
#include "core/storage/db_error.h"
#include "core/storage/db_worker.h"
#include "core/storage/sqlite_connection.h"

#include <QDir>
#include <QRegularExpression>

#include <sqlite3.h>

// Shared state behind the copies of a Database. The connection number means something only within
// the worker run that issued it, so workerRun is kept beside it and compared in isOpen.
struct Database::Handle {
    quint64 connection = 0;
    quint64 workerRun = 0;
    QString path;
    bool closed = false;
};

namespace {

// Carries a failure across the await: the reply brings code and message back as data, and the
// exception is raised here in the awaiting coroutine.
void throwIfFailed(const DbReply& reply)
{
    if (reply.failed)
        throw DbError(reply.errorCode, reply.errorMessage);
}

// Table and column names cannot be bound as SQL parameters, so they go into the text itself. A
// name such as "my col" or one holding a quote throws; the added quotes let a keyword such as
// order serve as a column name.
QString quotedIdentifier(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DbError(SQLITE_MISUSE, QStringLiteral("not a plain identifier: %1").arg(name));
    return '"' + name + '"';
}

QString absoluteDbPath(const QString& path)
{
    // SQLite's name for an in-memory database must stay untouched; made absolute, it would name a
    // file.
    if (path == QStringLiteral(":memory:"))
        return path;
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // Relative paths are taken from databasesPath(), and cleaning makes "x/../a.db" and "a.db" the
    // same string.
    return QDir::cleanPath(QDir(databasesPath()).absoluteFilePath(path));
}

} // namespace

DbStatement DbStatement::insertOrReplace(const QString& table, const QVariantMap& values)
{
    return insertWith(QStringLiteral("INSERT OR REPLACE"), table, values);
}

DbStatement DbStatement::insertOrIgnore(const QString& table, const QVariantMap& values)
{
    return insertWith(QStringLiteral("INSERT OR IGNORE"), table, values);
}

// Builds text and arguments in one pass so that the nth mark belongs to the nth value. For table t
// with id=1 and name="a" it gives INSERT ... INTO "t" ("id","name") VALUES (?,?) with arguments 1,
// "a". QVariantMap iterates in key order, so rows with the same columns yield identical text,
// which batch relies on to group them.
DbStatement DbStatement::insertWith(const QString& verb, const QString& table, const QVariantMap& values)
{
    // An empty map would produce "() VALUES ()", which SQLite rejects as a syntax error.
    if (values.isEmpty())
        throw DbError(SQLITE_MISUSE, QStringLiteral("nothing to insert into %1").arg(table));
    QStringList columns;
    QStringList marks;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << quotedIdentifier(it.key());
        marks << QStringLiteral("?");
        args << it.value();
    }
    return {QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                .arg(verb, quotedIdentifier(table), columns.join(','), marks.join(',')),
            args};
}

Database::Database(std::shared_ptr<Handle> handle, quint64 transaction)
    : m_handle(std::move(handle))
    , m_transaction(transaction)
{
}

QCoro::Task<Database> Database::open(QString path, DbSchema schema, DbOptions options)
{
    const QString absolute = absoluteDbPath(path);
    // No connection number is set, since acquire has yet to supply one.
    DbWorker::Request request;
    request.run = [absolute, schema = std::move(schema), options](DbWorker& worker) {
        DbReply reply;
        reply.value = qint64(worker.acquire(absolute, schema, options));
        // Read in the same job as acquire, so the number and the run belong together.
        reply.workerRun = worker.runNumber();
        return reply;
    };
    const DbReply reply = co_await DbWorker::instance().call(std::move(request));
    throwIfFailed(reply);
    auto handle = std::make_shared<Handle>();
    handle->connection = quint64(reply.value);
    handle->workerRun = reply.workerRun;
    handle->path = absolute;
    co_return Database(std::move(handle), 0);
}

// False for an empty handle, after close() on any copy, and once the worker's run number differs
// from the one recorded at open.
bool Database::isOpen() const
{
    return m_handle && !m_handle->closed && m_handle->workerRun == DbWorker::instance().runNumber();
}

QString Database::path() const { return isOpen() ? m_handle->path : QString(); }

// Gate for the statement methods: it throws before anything is sent. The isOpen test comes first
// because it also guards the m_handle access at the end.
quint64 Database::checkedConnection() const
{
    if (!isOpen())
        throw DbError(SQLITE_MISUSE, QStringLiteral("database is closed"));
    // The flag is null except in a Database made by transaction(). Being shared, it also stops
    // copies that the body stored away and uses later.
    if (m_transactionOpen && !*m_transactionOpen)
        throw DbError(SQLITE_MISUSE, QStringLiteral("transaction has ended"));
    return m_handle->connection;
}

QCoro::Task<QList<QVariantMap>> Database::query(QString sql, QVariantList args) const
{
    const quint64 id = checkedConnection();
    // The closure owns the SQL and arguments, so it does not depend on this coroutine's
    // parameters.
    DbWorker::Request request{id, m_transaction, DbWorker::Role::Plain,
                              [id, sql = std::move(sql), args = std::move(args)](DbWorker& worker) {
                                  DbReply reply;
                                  reply.rows = worker.connection(id).query(sql, args);
                                  return reply;
                              }};
    DbReply reply = co_await DbWorker::instance().call(std::move(request));
    throwIfFailed(reply);
    // A member of a local is not moved implicitly, so without std::move the rows would be copied.
    co_return std::move(reply.rows);
}

// Rows go to the callback inside the worker's job rather than being gathered in the reply. The
// callback therefore runs there, before the awaiting coroutine resumes, and anything it captures
// by reference must live until then.
QCoro::Task<> Database::forEachRow(QString sql, QVariantList args, std::function<void(const DbRow&)> each) const
{
    const quint64 id = checkedConnection();
    DbWorker::Request request{
        id, m_transaction, DbWorker::Role::Plain,
        [id, sql = std::move(sql), args = std::move(args), each = std::move(each)](DbWorker& worker) {
            worker.connection(id).forEachRow(sql, args, each);
            return DbReply{};
        }};
    const DbReply reply = co_await DbWorker::instance().call(std::move(request));
    throwIfFailed(reply);
}

QCoro::Task<qint64> Database::execute(QString sql, QVariantList args) const
{
    const quint64 id = checkedConnection();
    DbWorker::Request request{id, m_transaction, DbWorker::Role::Plain,
                              [id, sql = std::move(sql), args = std::move(args)](DbWorker& worker) {
                                  DbReply reply;
                                  reply.value = worker.connection(id).execute(sql, args);
                                  return reply;
                              }};
    const DbReply reply = co_await DbWorker::instance().call(std::move(request));
    throwIfFailed(reply);
    co_return reply.value;
}

QCoro::Task<qint64> Database::insertOrReplace(QString table, QVariantMap values) const
{
    const quint64 id = checkedConnection();
    // The statement is built while the closure is being created, so a bad column name or an empty
    // map throws before the request is sent.
    DbWorker::Request request{id, m_transaction, DbWorker::Role::Plain,
                              [id, statement = DbStatement::insertOrReplace(table, values)](DbWorker& worker) {
                                  SqliteConnection& connection = worker.connection(id);
                                  connection.execute(statement.sql, statement.args);
                                  DbReply reply;
                                  // Taken in the same job as the insert, because SQLite keeps one
                                  // last row id per connection and a later insert would replace
                                  // it.
                                  reply.value = connection.lastInsertId();
                                  return reply;
                              }};
    const DbReply reply = co_await DbWorker::instance().call(std::move(request));
    throwIfFailed(reply);
    co_return reply.value;
}

// Applies the statements in order, all or none. With SQL texts A, A, B, A the loop makes three
// calls: executeEach for the first two, then execute for B and for the last A. Only neighbours are
// joined, since moving the last A ahead of B could change the result.
QCoro::Task<> Database::batch(QList<DbStatement> statements) const
{
    const quint64 id = checkedConnection();
    DbWorker::Request request{id, m_transaction, DbWorker::Role::Plain,
                              [id, statements = std::move(statements)](DbWorker& worker) {
                                  SqliteConnection& connection = worker.connection(id);
                                  // A savepoint is a transaction of its own outside one and nests inside an open one.
                                  connection.execute(QStringLiteral("SAVEPOINT db_batch"), {});
                                  try {
                                      // A run of the same statement is prepared once.
                                      for (qsizetype i = 0; i < statements.size();) {
                                          qsizetype end = i + 1;
                                          while (end < statements.size() && statements[end].sql == statements[i].sql)
                                              ++end;
                                          if (end - i == 1) {
                                              connection.execute(statements[i].sql, statements[i].args);
                                          } else {
                                              QList<QVariantList> argsList;
                                              argsList.reserve(end - i);
                                              for (qsizetype k = i; k < end; ++k)
                                                  argsList << statements[k].args;
                                              connection.executeEach(statements[i].sql, argsList);
                                          }
                                          i = end;
                                      }
                                  } catch (...) {
                                      // ROLLBACK TO undoes the changes but leaves the savepoint on
                                      // the stack; RELEASE then removes it, which also ends the
                                      // transaction if the savepoint had started one.
                                      connection.execute(QStringLiteral("ROLLBACK TO db_batch"), {});
                                      connection.execute(QStringLiteral("RELEASE db_batch"), {});
                                      throw;
                                  }
                                  connection.execute(QStringLiteral("RELEASE db_batch"), {});
                                  return DbReply{};
                              }};
    const DbReply reply = co_await DbWorker::instance().call(std::move(request));
    throwIfFailed(reply);
}

// Sends begin, runs the body, then sends commit or rollback, all under one transaction number. The
// body must use the Database it receives: statements through the outer one carry number 0 and are
// not marked as part of the transaction.
QCoro::Task<> Database::transaction(std::function<QCoro::Task<>(Database)> body) const
{
    const quint64 id = checkedConnection();
    // A nested body has no rollback of its own. If the outer body catches its exception and goes
    // on, the nested writes made so far are committed with the rest.
    if (m_transaction) {
        // Already inside one: the body simply becomes part of it.
        co_await body(*this);
        co_return;
    }
    DbWorker& worker = DbWorker::instance();
    const quint64 transaction = worker.newTransactionId();
    DbWorker::Request begin{id, transaction, DbWorker::Role::Begin, [id](DbWorker& w) {
                                // IMMEDIATE takes the write lock at the start, so a competing
                                // writer shows up here and not midway through the body.
                                w.connection(id).execute(QStringLiteral("BEGIN IMMEDIATE"), {});
                                return DbReply{};
                            }};
    const DbReply begun = co_await worker.call(std::move(begin));
    throwIfFailed(begun);

    Database inner(m_handle, transaction);
    inner.m_transactionOpen = std::make_shared<bool>(true);
    // C++ forbids co_await inside a catch block, so the exception is parked here until the
    // rollback has been awaited.
    std::exception_ptr error;
    try {
        co_await body(inner);
    } catch (...) {
        error = std::current_exception();
    }
    *inner.m_transactionOpen = false;

    const bool commit = !error;
    DbWorker::Request end{id, transaction, DbWorker::Role::End, [id, commit](DbWorker& w) {
                              SqliteConnection& connection = w.connection(id);
                              try {
                                  connection.execute(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"),
                                                     {});
                              } catch (...) {
                                  // A failed COMMIT can leave the transaction open, while some
                                  // errors make SQLite roll back by itself; a ROLLBACK would then
                                  // fail and hide the first error.
                                  if (connection.inTransaction())
                                      connection.execute(QStringLiteral("ROLLBACK"), {});
                                  throw;
                              }
                              return DbReply{};
                          }};
    const DbReply ended = co_await worker.call(std::move(end));
    // The body's exception takes precedence over a failed rollback, as it is the cause.
    if (error)
        std::rethrow_exception(error);
    throwIfFailed(ended);
}

QCoro::Task<> Database::close()
{
    // Closing twice, or from inside a transaction body, does nothing.
    if (!isOpen() || m_transaction)
        co_return;
    // Set before the await, so other copies are refused at once and a second close cannot release
    // the connection again.
    m_handle->closed = true;
    const quint64 id = m_handle->connection;
    DbWorker::Request release{id, 0, DbWorker::Role::Plain, [id](DbWorker& worker) {
                                  worker.release(id);
                                  return DbReply{};
                              }};
    co_await DbWorker::instance().call(std::move(release));
}

QCoro::Task<int> Database::openConnectionCount()
{
    DbWorker::Request request;
    // Counted inside a worker job; no open Database is needed.
    request.run = [](DbWorker& worker) {
        DbReply reply;
        reply.value = worker.connectionCount();
        return reply;
    };
    const DbReply reply = co_await DbWorker::instance().call(std::move(request));
    co_return int(reply.value);
}
