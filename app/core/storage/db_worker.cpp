/*
 * Runs database requests one at a time on a background thread and posts each reply back to the
 * application's event loop. call() suspends a coroutine around submit(), which queues the request;
 * loop() takes it out, and runOne() executes it or parks it while another transaction holds its
 * connection. The queue is shared between threads and guarded by m_mutex. The connection entries
 * are used without that lock, so acquire, release and connection belong inside a request's run
 * function, on the worker thread.
 */
#include "core/storage/db_worker.h"

#include "core/debug_log/log_file.h"
#include "core/storage/db_error.h"
#include "core/storage/sqlite_connection.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcDb, "marlowfen.db")

namespace {

struct ReplyAwaiter {
    DbWorker* worker;
    DbWorker::Request request;
    DbReply reply;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The callback points into this awaiter, which stays alive in the suspended coroutine's
        // frame. Resuming comes last because the frame may be gone afterwards. The reply is queued
        // to the application's thread, so a coroutine awaiting there cannot be resumed before this
        // function returns.
        worker->submit(std::move(request), [this, handle](DbReply r) {
            reply = std::move(r);
            handle.resume();
        });
    }
    DbReply await_resume() { return std::move(reply); }
};

void applyOptions(SqliteConnection& connection, const DbOptions& options)
{
    // Zero leaves the present timeout alone, so a second open sharing the connection does not
    // reset what the first one set.
    if (options.busyTimeoutMs > 0)
        connection.setBusyTimeout(options.busyTimeoutMs);
    if (options.walJournal && !options.readOnly)
        connection.setWalJournal();
}

void applySchema(SqliteConnection& connection, const DbSchema& schema)
{
    if (schema.version <= 0)
        return;
    const int onDisk = connection.userVersion();
    if (onDisk >= schema.version)
        return;
    // IMMEDIATE takes the write lock at once, so a lock held elsewhere fails here, before any
    // statement of the schema has run.
    connection.execute(QStringLiteral("BEGIN IMMEDIATE"), {});
    try {
        if (onDisk == 0) {
            for (const QString& sql : schema.onCreate)
                connection.execute(sql, {});
        } else {
            for (const DbUpgradeStep& step : schema.upgrades) {
                // With version 1 on disk, steps 2 and 3 both run; with version 2 only step 3 does.
                // They run in list order, so the list must be ascending.
                if (onDisk >= step.version)
                    continue;
                for (const QString& sql : step.statements) {
                    try {
                        connection.execute(sql, {});
                    } catch (const DbError& e) {
                        if (!step.ignoreFailures)
                            throw;
                        qCDebug(lcDb).noquote() << "[Db] upgrade statement skipped:" << e.message();
                    }
                }
            }
        }
        // The version is part of the transaction, so a rollback takes it back together with the
        // schema changes.
        connection.setUserVersion(schema.version);
        connection.execute(QStringLiteral("COMMIT"), {});
    } catch (...) {
        // SQLite ends the transaction by itself on some errors; a ROLLBACK would then fail and
        // hide the original error.
        if (connection.inTransaction())
            connection.execute(QStringLiteral("ROLLBACK"), {});
        throw;
    }
}

} // namespace

DbWorker& DbWorker::instance()
{
    static DbWorker worker;
    return worker;
}

// Destroying a std::thread that is still joinable would terminate the program, so the thread is
// joined first.
DbWorker::~DbWorker() { shutdown(); }

QCoro::Task<DbReply> DbWorker::call(Request request)
{
    // A named awaiter: GCC 12 mishandles aggregate temporaries inside co_await expressions.
    ReplyAwaiter awaiter{this, std::move(request), {}};
    co_return co_await awaiter;
}

void DbWorker::submit(Request request, std::function<void(DbReply)> done)
{
    std::lock_guard lock(m_mutex);
    m_queue.emplace_back(std::move(request), std::move(done));
    // The first request starts the thread. After shutdown() the joined thread is no longer
    // joinable, so a later request starts a new one.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { loop(); });
    m_wake.notify_one();
}

void DbWorker::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_stopping = true;
        m_wake.notify_one();
    }
    // Joined without the lock, because the loop needs it to take the remaining jobs. The flag is
    // cleared afterwards, or a restarted thread would stop as soon as its queue ran empty.
    m_thread.join();
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    ++m_runNumber;
}

void DbWorker::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            // Stopping is considered only once the queue is empty, so requests already queued
            // still run.
            if (m_queue.empty()) {
                // Stopping: transactions that never ended are rolled back so their waiting requests still run.
                bool requeued = false;
                for (auto& [id, entry] : m_entries) {
                    if (!entry.activeTransaction)
                        continue;
                    if (entry.sqlite->inTransaction()) {
                        try {
                            entry.sqlite->execute(QStringLiteral("ROLLBACK"), {});
                        } catch (const DbError&) {
                        }
                    }
                    entry.activeTransaction = 0;
                    while (!entry.waiting.empty()) {
                        m_queue.push_back(std::move(entry.waiting.front()));
                        entry.waiting.pop_front();
                        requeued = true;
                    }
                }
                // Requeued requests may begin a transaction of their own that never ends, so this
                // pass repeats until nothing was waiting.
                if (!requeued)
                    break;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs outside the lock, so submit() does not wait for SQL to finish.
        runOne(std::move(job));
    }
    closeAll();
}

void DbWorker::runOne(Job job)
{
    Request& request = job.first;
    if (request.connection) {
        auto it = m_entries.find(request.connection);
        if (it != m_entries.end()) {
            Entry& entry = it->second;
            // While transaction 7 is active, a request carrying 7 runs, and one carrying 0 or
            // another number is parked in arrival order.
            if (entry.activeTransaction && request.transaction != entry.activeTransaction) {
                entry.waiting.push_back(std::move(job));
                return;
            }
            if (request.role == Role::Begin)
                entry.activeTransaction = request.transaction;
        }
    }

    DbReply reply;
    try {
        // An exception leaving the thread's function would terminate the program, so failures
        // travel in the reply instead.
        reply = request.run(*this);
    } catch (const DbError& e) {
        reply.failed = true;
        reply.errorCode = e.code();
        reply.errorMessage = e.message();
    } catch (const std::exception& e) {
        reply.failed = true;
        reply.errorCode = SQLITE_ERROR;
        reply.errorMessage = QString::fromUtf8(e.what());
    }

    // A Begin that failed opened no transaction, so its claim on the connection is undone here.
    // The entry is looked up again because the request may have released the connection.
    if (request.connection && (request.role == Role::End || (request.role == Role::Begin && reply.failed))) {
        auto it = m_entries.find(request.connection);
        if (it != m_entries.end())
            finishTransaction(it->second);
    }

    // Posted events of one receiver are delivered in posting order: replies arrive in request order.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [done = std::move(job.second), reply = std::move(reply)] { done(reply); }, Qt::QueuedConnection);
    }
}

void DbWorker::finishTransaction(Entry& entry)
{
    entry.activeTransaction = 0;
    std::lock_guard lock(m_mutex);
    // The requests that waited go first, in their own order, ahead of anything that came later.
    while (!entry.waiting.empty()) {
        // Taking from the back and pushing to the front keeps the order: A, B waiting and D queued
        // become A, B, D. The lock is taken here, so the caller must not hold it.
        m_queue.push_front(std::move(entry.waiting.back()));
        entry.waiting.pop_back();
    }
}

void DbWorker::closeAll() { m_entries.clear(); }

quint64 DbWorker::acquire(const QString& path, const DbSchema& schema, const DbOptions& options)
{
    for (auto& [id, entry] : m_entries) {
        // Paths are compared as text, so one file must always be given in the same spelling to
        // share its connection.
        if (entry.path != path)
            continue;
        // A read-only connection cannot serve a writer, whereas a read-only request may share a
        // writable connection.
        if (entry.readOnly && !options.readOnly)
            throw DbError(SQLITE_READONLY, QStringLiteral("%1 is already open read-only").arg(path));
        applyOptions(*entry.sqlite, options);
        if (!options.readOnly)
            applySchema(*entry.sqlite, schema);
        // Counted only after options and schema succeeded, so a failed open leaves no handle that
        // nobody would release.
        ++entry.handles;
        return id;
    }
    try {
        auto sqlite = SqliteConnection::open(path, options.readOnly);
        applyOptions(*sqlite, options);
        if (!options.readOnly)
            applySchema(*sqlite, schema);
        // The entry is made only when everything before it worked. Numbers are not reused, so the
        // number of a closed connection does not reach a newer one.
        const quint64 id = m_nextConnection++;
        Entry& entry = m_entries[id];
        entry.path = path;
        entry.readOnly = options.readOnly;
        entry.handles = 1;
        entry.sqlite = std::move(sqlite);
        return id;
    } catch (const DbError& e) {
        const QString line = QStringLiteral("[Db] cannot open %1: %2").arg(path, e.message());
        qCWarning(lcDb).noquote() << line;
        logToFile(line);
        throw;
    }
}

void DbWorker::release(quint64 connection)
{
    auto it = m_entries.find(connection);
    // With two handles the first release leaves one and keeps the connection; the second erases
    // it. An unknown number is ignored.
    if (it != m_entries.end() && --it->second.handles <= 0)
        m_entries.erase(it);
}

SqliteConnection& DbWorker::connection(quint64 id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        throw DbError(SQLITE_MISUSE, QStringLiteral("database is closed"));
    // The reference holds only until the entry is erased, so it should not be kept beyond the
    // request.
    return *it->second.sqlite;
}

quint64 DbWorker::newTransactionId() { return m_nextTransaction++; }
