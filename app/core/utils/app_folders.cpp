#include "core/utils/app_folders.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <stdexcept>

namespace {

// Read from image-loading threads too, hence the lock.
QMutex g_lock;
QString g_applicationSupport;
QString g_temporary;

} // namespace

QString AppFolders::applicationSupport()
{
    {
        QMutexLocker locker(&g_lock);
        if (!g_applicationSupport.isEmpty())
            return g_applicationSupport;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppFolders::temporary()
{
    {
        QMutexLocker locker(&g_lock);
        if (!g_temporary.isEmpty())
            return g_temporary;
    }
#ifdef Q_OS_WIN
    return QDir::tempPath(); // already the user's own
#else
    // The shared /tmp would let the first user to create a fixed name there own it for everyone.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
#endif
}

void AppFolders::setApplicationSupport(const QString& path)
{
    QMutexLocker locker(&g_lock);
    g_applicationSupport = path;
}

void AppFolders::setTemporary(const QString& path)
{
    QMutexLocker locker(&g_lock);
    g_temporary = path;
}

void AppFolders::ensureWritable(const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw std::runtime_error(QStringLiteral("cannot create the folder %1").arg(dir).toStdString());
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-probe-XXXXXX")));
    if (!probe.open())
        throw std::runtime_error(
            QStringLiteral("cannot write in the folder %1: %2").arg(dir, probe.errorString()).toStdString());
}
