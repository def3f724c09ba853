#pragma once

#include "core/storage/app_prefs.h"
#include "core/storage/database.h"
#include "core/storage/database_factory.h"

#include "support/fake_plugins.h"
#include "support/run_task.h"

#include <QDir>
#include <QTemporaryDir>

// A fresh preference store and databases folder inside a temporary folder, for tests of the per-account files.
struct AccountFixture {
    QTemporaryDir dir;
    FakePlugins plugins;
    QString previousDatabases = databasesPath();

    AccountFixture()
    {
        AppPrefs::setStoreFolder(dir.path());
        runVoidTask(AppPrefs::init());
        QDir().mkpath(dataPath());
        setDatabasesPath(dataPath());
    }
    ~AccountFixture() { setDatabasesPath(previousDatabases); }

    QString dataPath() const { return dir.filePath(QStringLiteral("data")); }
    QString dbFile(const QString& name) const { return QDir(dataPath()).filePath(name); }

    void setAccount(const QString& user, const QString& country = QStringLiteral("China"))
    {
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), user));
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kCountry), country));
    }

    static int openConnections() { return *runTask(Database::openConnectionCount()); }
};
