#pragma once

#include "core/storage/database.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class SqliteConnection;

// What a request gives back to the UI thread: plain values only.
struct DbReply {
    QList<QVariantMap> rows;
    qint64 value = 0;
    quint64 workerRun = 0;
    bool failed = false;
    int errorCode = 0;
    QString errorMessage;
};

// The one background thread that owns every SQLite connection. Requests run one at a time in the order they
// were submitted; their replies are posted to the UI thread's event loop in that same order. A connection inside
// an interactive transaction runs only that transaction's requests; others for it wait until it ends.
class DbWorker {
public:
    static DbWorker& instance();
    ~DbWorker();

    enum class Role { Plain, Begin, End };
    struct Request {
        quint64 connection = 0; // 0: not tied to an open connection (open, count)
        quint64 transaction = 0;
        Role role = Role::Plain;
        // Runs on the worker; throws DbError on failure.
        std::function<DbReply(DbWorker&)> run;
    };

    // Awaits one request from the UI thread.
    QCoro::Task<DbReply> call(Request request);
    // Queues one request; done runs on the UI thread with its reply.
    void submit(Request request, std::function<void(DbReply)> done);

    // Finishes every queued request, rolls back unfinished transactions, closes every connection and stops the
    // thread. The next request starts it again.
    void shutdown();

    // Worker-side operations, called from Request::run only.
    quint64 acquire(const QString& path, const DbSchema& schema, const DbOptions& options);
    void release(quint64 connection);
    SqliteConnection& connection(quint64 id);
    int connectionCount() const { return int(m_entries.size()); }
    quint64 newTransactionId();
    // Counts shutdowns: a handle opened in an earlier run of the worker is closed.
    quint64 runNumber() const { return m_runNumber; }

private:
    struct Entry {
        QString path;
        bool readOnly = false;
        int handles = 0;
        std::unique_ptr<SqliteConnection> sqlite;
        quint64 activeTransaction = 0;
        std::deque<std::pair<Request, std::function<void(DbReply)>>> waiting;
    };
    using Job = std::pair<Request, std::function<void(DbReply)>>;

    DbWorker() = default;
    void loop();
    void runOne(Job job);
    void finishTransaction(Entry& entry);
    void closeAll();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::thread m_thread;

    // Worker-thread state.
    std::map<quint64, Entry> m_entries;
    quint64 m_nextConnection = 1;
    std::atomic<quint64> m_nextTransaction{1};
    std::atomic<quint64> m_runNumber{1};
};
