#include "core/debug_log/log_file.h"

#include "core/utils/async.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

constexpr qint64 kRollBytes = 2 * 1024 * 1024;

QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& overriddenDir()
{
    static QString dir;
    return dir;
}

QString timestamp()
{
    // The clock has millisecond resolution, so the optional microsecond digits never appear.
    return Clock::instance().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void append(const QString& dir, const QString& message)
{
    if (!QDir().mkpath(dir))
        return;
    const QString path = dir + QStringLiteral("/app.log");
    const QFileInfo info(path);
    if (info.exists() && info.size() > kRollBytes) {
        const QString previous = dir + QStringLiteral("/app.log.1");
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((timestamp() + QLatin1Char(' ') + message + QLatin1Char('\n')).toUtf8());
    file.flush();
}

} // namespace

QString logDir()
{
    {
        QMutexLocker lock(&logMutex());
        if (!overriddenDir().isEmpty())
            return overriddenDir();
    }
    const QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (programDir.isEmpty())
        return QStringLiteral("./data");
    return programDir + QStringLiteral("/data");
}

void setLogDir(const QString& folder)
{
    QMutexLocker lock(&logMutex());
    overriddenDir() = folder;
}

void logToFile(const QString& message)
{
    try {
        const QString dir = logDir();
        QMutexLocker lock(&logMutex());
        append(dir, message);
    } catch (...) {
        // Logging must never take the caller down.
    }
}

void installLogFileErrorSink()
{
    setEscapedErrorSink([](const QString& tag, const QString& message) { logToFile(tag + QLatin1Char(' ') + message); });
}
