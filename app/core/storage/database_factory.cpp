#include "core/storage/database_factory.h"

#include "core/storage/database.h"
#include "core/storage/db_worker.h"
#include "core/utils/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {

QString& folder()
{
    static QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/databases");
    return path;
}

} // namespace

QCoro::Task<> setupDatabaseFactory()
{
    // Proves the library and the worker: a failure here is thrown to the caller.
    const QString inMemory = QStringLiteral(":memory:");
    const DbSchema noSchema;
    const DbOptions defaults;
    Database probe = co_await Database::open(inMemory, noSchema, defaults);
    co_await probe.close();

    static std::once_flag cleanup;
    std::call_once(cleanup, [] { qAddPostRoutine(shutdownDatabases); });

    // Without its data folder the app cannot keep anything: that ends the start-up.
    const QString data = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("data"));
    AppFolders::ensureWritable(data);
    setDatabasesPath(data);
}

QString databasesPath() { return folder(); }

void setDatabasesPath(const QString& path) { folder() = QDir::cleanPath(path); }

void shutdownDatabases() { DbWorker::instance().shutdown(); }
