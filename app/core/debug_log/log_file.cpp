#include "core/debug_log/log_file.h"

#include "core/utils/async.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr qint64 kRollBytes = 2 * 1024 * 1024;
// Lines reach the file at once; the disk is made to hold them at most this long after.
constexpr auto kSyncInterval = std::chrono::milliseconds(250);

QString timestamp()
{
    // The clock has millisecond resolution, so the optional microsecond digits never appear.
    return Clock::instance().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void syncToDisk(QFile& file)
{
    file.flush();
#ifdef Q_OS_WIN
    _commit(file.handle());
#else
    ::fsync(file.handle());
#endif
}

// The one writer of the log files: callers only queue their line, in the order of their calls; a thread of its
// own appends, rolls and syncs. Lives until the program ends and then writes what is left.
class LogWriter {
public:
    struct Line {
        QString dir;
        QByteArray text;
    };

    static LogWriter& instance()
    {
        static LogWriter writer;
        return writer;
    }

    void push(Line line)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(line));
            ++m_queued;
        }
        m_wake.notify_one();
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
            m_wake.wait_for(lock, kSyncInterval,
                            [&] { return m_stopping || m_syncWanted > m_syncDone || !m_queue.empty(); });
            std::deque<Line> batch = std::exchange(m_queue, {});
            const bool stopping = m_stopping;
            const quint64 syncWanted = m_syncWanted;
            // A quiet interval, a flush or the end: what was written goes to the disk.
            const bool syncNow = syncWanted > m_syncDone || stopping || batch.empty();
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
            const qint64 written = m_file.write(line.text);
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
        LogWriter& writer = LogWriter::instance();
        writer.push({writer.dir(), (timestamp() + QLatin1Char(' ') + message + QLatin1Char('\n')).toUtf8()});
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
    setEscapedErrorSink([](const QString& tag, const QString& message) { logToFile(tag + QLatin1Char(' ') + message); });
}
