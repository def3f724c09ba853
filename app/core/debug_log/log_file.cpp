#include "core/debug_log/log_file.h"

#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/disk_sync.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr qint64 kRollBytes = 2 * 1024 * 1024;
// Queued lines reach the file within this interval, and the disk within the next one.
constexpr auto kWriteInterval = std::chrono::milliseconds(50);
// Under a steady stream of lines the disk is made to hold them at least this often.
constexpr auto kSyncInterval = std::chrono::milliseconds(250);

// The clock has millisecond resolution, so the optional microsecond digits never appear.
QByteArray lineText(qint64 ms, const QString& message)
{
    const QString stamp = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return (stamp + QLatin1Char(' ') + message + QLatin1Char('\n')).toUtf8();
}

// The one writer of the log files: callers only queue their message with its time, in the order of their calls;
// a thread of its own formats, appends, rolls and syncs. Lives until the program ends and then writes what is left.
class LogWriter {
public:
    struct Line {
        QString dir;
        qint64 ms;
        QString message;
    };

    static LogWriter& instance()
    {
        static LogWriter writer;
        return writer;
    }

    // Nobody is woken: the writer comes by every interval, so a call costs a lock and a queue entry.
    void push(qint64 ms, const QString& message)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({dirLocked(), ms, message});
        ++m_queued;
    }

    // Returns once every line queued before the call is written and synced.
    void flush()
    {
        std::unique_lock lock(m_mutex);
        const quint64 target = m_queued;
        const quint64 sync = ++m_syncWanted;
        m_wake.notify_one();
        m_done.wait(lock, [&] { return m_stopped || (m_written >= target && m_syncDone >= sync); });
    }

    // The folder for a line written now.
    QString dir()
    {
        std::lock_guard lock(m_mutex);
        return dirLocked();
    }
    QString dirLocked()
    {
        if (!m_dirOverride.isEmpty())
            return m_dirOverride;
        if (m_defaultDir.isEmpty() && QCoreApplication::instance())
            m_defaultDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
        return m_defaultDir.isEmpty() ? QStringLiteral("./data") : m_defaultDir;
    }
    void setDirOverride(const QString& dir)
    {
        std::lock_guard lock(m_mutex);
        m_dirOverride = dir;
    }

private:
    LogWriter()
        : m_thread([this] { run(); })
    {
    }
    ~LogWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait_for(lock, kWriteInterval, [&] { return m_stopping || m_syncWanted > m_syncDone; });
            std::deque<Line> batch = std::exchange(m_queue, {});
            const bool stopping = m_stopping;
            const quint64 syncWanted = m_syncWanted;
            // A quiet interval, a flush or the end: what the last round wrote goes to the disk.
            const bool syncNow = syncWanted > m_syncDone || stopping || batch.empty() ||
                                 std::chrono::steady_clock::now() - m_lastSync >= kSyncInterval;
            const quint64 covered = m_queued;
            lock.unlock();
            write(batch);
            if (syncNow)
                syncPending();
            lock.lock();
            m_written = covered;
            if (syncNow)
                m_syncDone = syncWanted;
            m_done.notify_all();
            if (stopping && m_queue.empty()) {
                m_stopped = true;
                m_done.notify_all();
                return;
            }
        }
    }

    // Writes the lines, each after the roll test; the file stays open while the folder stays the same.
    void write(const std::deque<Line>& batch)
    {
        if (batch.empty())
            return;
        // Someone else moved or replaced the file since the last batch.
        if (m_file.isOpen() && QFileInfo(m_file.fileName()).size() != m_size)
            close();
        for (const Line& line : batch) {
            if (!open(line.dir))
                continue;
            if (m_size > kRollBytes) {
                const QString path = m_file.fileName();
                close();
                const QString previous = line.dir + QStringLiteral("/app.log.1");
                QFile::remove(previous);
                QFile::rename(path, previous);
                if (!open(line.dir))
                    continue;
            }
            const qint64 written = m_file.write(lineText(line.ms, line.message));
            m_size += std::max<qint64>(written, 0);
        }
        if (m_file.isOpen()) {
            m_file.flush();
            m_unsynced = true;
        }
    }

    // The file of this folder, open for appending.
    bool open(const QString& dir)
    {
        const QString path = dir + QStringLiteral("/app.log");
        if (m_file.isOpen() && m_file.fileName() == path)
            return true;
        close();
        if (!QDir().mkpath(dir))
            return false;
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        m_size = m_file.size();
        return true;
    }

    void close()
    {
        syncPending();
        m_file.close();
        m_size = 0;
    }

    void syncPending()
    {
        if (m_file.isOpen() && m_unsynced)
            syncToDisk(m_file);
        m_unsynced = false;
        m_lastSync = std::chrono::steady_clock::now();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Line> m_queue;
    quint64 m_queued = 0;
    quint64 m_written = 0;
    quint64 m_syncWanted = 0;
    quint64 m_syncDone = 0;
    bool m_stopping = false;
    bool m_stopped = false;
    QString m_dirOverride;
    QString m_defaultDir;
    // The writer thread's own.
    QFile m_file;
    qint64 m_size = 0;
    bool m_unsynced = false;
    std::chrono::steady_clock::time_point m_lastSync;
    std::thread m_thread;
};

} // namespace

QString logDir() { return LogWriter::instance().dir(); }

void setLogDir(const QString& folder)
{
    flushLog();
    LogWriter::instance().setDirOverride(folder);
}

void logToFile(const QString& message)
{
    try {
        LogWriter::instance().push(Clock::instance().nowMs(), message);
    } catch (...) {
        // Logging must never take the caller down.
    }
}

void flushLog()
{
    try {
        LogWriter::instance().flush();
    } catch (...) {
    }
}

void installLogFileErrorSink()
{
    setEscapedErrorSink(
        [](const QString& tag, const QString& message) { logToFile(tag + QLatin1Char(' ') + message); });
}
