#pragma once

#include "core/storage/app_prefs.h"

#include "support/fake_plugins.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Signs the given member in for the chat tests: preferences in a folder of this test program, opened once and
// removed at the program's end (the application object waits for the last save before that).
inline void useChatAccount(const QString& user)
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        new FakePlugins; // kept for the whole program: the preference store refers to it
        AppPrefs::setStoreFolder(dir.path());
        return dir.isValid() && runVoidTask(AppPrefs::init()) && AppPrefs::isReady();
    }();
    ASSERT_TRUE(ready) << "the chat tests' preference store did not open in " << dir.path().toStdString();
    runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), user));
    runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kServerHost)));
    runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kCountry)));
    runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kBlockedUsers)));
}

inline void setBlocked(const QStringList& users)
{
    runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kBlockedUsers), users));
}

// English texts while it lives; the program's other tests read the default (Chinese) ones.
struct EnglishTexts {
    EnglishTexts() { runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))); }
    ~EnglishTexts() { runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kLanguage))); }
};
