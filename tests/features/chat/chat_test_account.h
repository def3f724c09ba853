#pragma once

#include "core/storage/app_prefs.h"

#include "support/fake_plugins.h"
#include "support/run_task.h"

#include <QTemporaryDir>

// Signs the given member in for the chat tests: preferences in a folder of this test program, opened once.
inline void useChatAccount(const QString& user)
{
    static bool ready = [] {
        // Kept for the whole program: the preference store refers to both.
        auto* dir = new QTemporaryDir;
        new FakePlugins;
        AppPrefs::setStoreFolder(dir->path());
        return runVoidTask(AppPrefs::init());
    }();
    Q_ASSERT(ready);
    runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), user));
    runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kServerHost)));
    runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kCountry)));
    runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kBlockedUsers)));
}

inline void setBlocked(const QStringList& users)
{
    runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kBlockedUsers), users));
}
