/*
 * Sets up the storage layer and checks that the databases path becomes the "data" folder beside
 * the executable, and that this folder exists.
 */
#include "core/storage/database_factory.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

TEST(DatabaseFactoryTest, ProvesTheLibraryAndUsesTheDataFolderBesideTheProgram)
{
    const QString before = databasesPath();
    ASSERT_TRUE(runVoidTask(setupDatabaseFactory()));
    const QString data = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("data");
    EXPECT_EQ(databasesPath(), QDir::cleanPath(data));
    EXPECT_TRUE(QDir(data).exists());
    // The path outlives this test, so the earlier one is put back.
    setDatabasesPath(before);
}
