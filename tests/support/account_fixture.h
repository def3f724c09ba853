#pragma once

#include "core/storage/app_prefs.h"
#include "core/storage/database.h"
#include "core/storage/database_factory.h"

#include "support/fake_plugins.h"
#include "support/run_task.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

// A fresh preference store and databases folder inside a temporary folder, for tests of the per-account files.
// A set-up that fails throws, which fails the test; the folder goes only after the last preference save.
struct AccountFixture {
    QTemporaryDir dir;
    FakePlugins plugins;
    QString previousDatabases = databasesPath();

    AccountFixture()
    {
        if (!dir.isValid())
            throw std::runtime_error("AccountFixture: no temporary folder");
        AppPrefs::setStoreFolder(dir.path());
        if (!runVoidTask(AppPrefs::init()) || !AppPrefs::isReady() || !QDir().mkpath(dataPath()))
            throw std::runtime_error("AccountFixture: the preference store did not open in " +
                                     dir.path().toStdString());
        setDatabasesPath(dataPath());
    }
    ~AccountFixture()
    {
        runVoidTask(AppPrefs::flush());
        setDatabasesPath(previousDatabases);
    }

    QString dataPath() const { return dir.filePath(QStringLiteral("data")); }
    QString dbFile(const QString& name) const { return QDir(dataPath()).filePath(name); }

    void setAccount(const QString& user, const QString& country = QStringLiteral("China"))
    {
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), user));
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kCountry), country));
    }

    static int openConnections() { return *runTask(Database::openConnectionCount()); }
};
