#include "core/utils/app_folders.h"

#include "support/env_scope.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Files passed between steps (thumbnails, upload copies) go to a folder of the user's own: under a shared /tmp the
// first user to create a fixed name there would own it, and every other user's writes would fail.
TEST(AppFoldersTest, TheTemporaryFolderIsEachUsersOwn)
{
    QTemporaryDir first;
    QTemporaryDir second;
    QString ofFirst;
    QString ofSecond;
    {
        EnvScope cache("XDG_CACHE_HOME", QFile::encodeName(first.path()).constData());
        ofFirst = AppFolders::temporary();
    }
    {
        EnvScope cache("XDG_CACHE_HOME", QFile::encodeName(second.path()).constData());
        ofSecond = AppFolders::temporary();
    }
    EXPECT_TRUE(ofFirst.startsWith(first.path() + QLatin1Char('/'))) << ofFirst.toStdString();
    EXPECT_TRUE(ofSecond.startsWith(second.path() + QLatin1Char('/'))) << ofSecond.toStdString();

    AppFolders::setTemporary(second.path());
    EXPECT_EQ(AppFolders::temporary(), second.path());
    AppFolders::setTemporary({});
}
