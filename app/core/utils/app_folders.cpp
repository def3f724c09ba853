#include "core/utils/app_folders.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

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
    return QDir::tempPath();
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
