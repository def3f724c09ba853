/*
 * Points the preference store and the databases at one temporary folder, then saves the user name,
 * waiting for each asynchronous step.
 */
#include "support/bench_account.h"

#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"

#include <qcoro/qcorotask.h>

BenchAccount::BenchAccount(const QString& user)
{
    if (!dir.isValid())
        qFatal("[Bench] no temporary folder");
    AppPrefs::setStoreFolder(dir.path());
    QCoro::waitFor(AppPrefs::init());
    setDatabasesPath(dir.path());
    QCoro::waitFor(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), user));
}
