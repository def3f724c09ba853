/*
 * Checks how cache entries are named, measured and trimmed, using real temporary directories. The
 * name comes from the URL, sizeOf adds up the files directly in the folder, and trim compares that
 * sum with a bound and deletes by modification time, oldest first. Files get their length and age
 * set directly, so bounds of about a gigabyte can be checked without writing that much.
 */
#include "core/network/cache_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A sparse file: the length is real, the disk blocks are not.
void makeFile(const QString& path, qint64 length, qint64 ageSeconds)
{
    // A failed assertion in here leaves only this helper; the calling test goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(length));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

// Sub-folders are left out, and sorting by name makes the list independent of age and of directory
// order.
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

} // namespace

TEST(CacheFolderTest, KeyIsTheLowerCaseMd5OfTheUrlAndTheQueryCounts)
{
    EXPECT_EQ(CacheFolder::keyOf(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(CacheFolder::keyOf(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // The query is part of the key, so two versions of one picture get separate entries.
    EXPECT_NE(CacheFolder::keyOf(QStringLiteral("http://h/a.jpg?v=1")),
              CacheFolder::keyOf(QStringLiteral("http://h/a.jpg?v=2")));
}

TEST(CacheFolderTest, TrimKeepsAFolderAtTheBoundAndCutsTheOldestDownToTheTargetOneByteAbove)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // The four lengths add up to exactly the bound: 1,000 + 200,000,000 + 200,000,000 +
    // 673,740,824 = 1,073,741,824.
    makeFile(d + "/oldest.part", 1000, 400);
    makeFile(d + "/older", 200'000'000, 300);
    makeFile(d + "/old", 200'000'000, 200);
    makeFile(d + "/newest", 673'740'824, 100);
    // Sub-folders are neither counted nor entered.
    ASSERT_TRUE(QDir(d).mkdir("sub"));
    makeFile(d + "/sub/huge", 5'000'000'000, 500);
    ASSERT_EQ(CacheFolder::sizeOf(d), CacheFolder::kBoundBytes);

    CacheFolder::trim(d);
    EXPECT_EQ(filesIn(d), (QStringList{"newest", "old", "older", "oldest.part"}));

    QFile newest(d + "/newest");
    ASSERT_TRUE(newest.open(QIODevice::ReadWrite));
    // One byte more starts a trim that goes on below the bound, down to the target. The three
    // older files go and 673,740,825 bytes remain; keeping "old" as well would leave 873,740,825.
    ASSERT_TRUE(newest.resize(673'740'825));
    newest.close();
    CacheFolder::trim(d);
    EXPECT_EQ(filesIn(d), QStringList{"newest"});
    EXPECT_LE(CacheFolder::sizeOf(d), CacheFolder::kTargetBytes);
    EXPECT_TRUE(QFile::exists(d + "/sub/huge"));
}

TEST(CacheFolderTest, AnEmptyFileIsNotAnEntryAndAMissingFolderMeasuresZero)
{
    QTemporaryDir dir;
    // A file of zero bytes is reported like a missing one, so an entry without content leads to a
    // new download.
    makeFile(dir.filePath("empty"), 0, 0);
    makeFile(dir.filePath("full"), 3, 0);
    EXPECT_TRUE(CacheFolder::presentFile(dir.filePath("empty")).isEmpty());
    EXPECT_TRUE(CacheFolder::presentFile(dir.filePath("nothing")).isEmpty());
    EXPECT_EQ(CacheFolder::presentFile(dir.filePath("full")), dir.filePath("full"));
    EXPECT_EQ(CacheFolder::sizeOf(dir.filePath("missing")), 0);
    CacheFolder::trim(dir.filePath("missing")); // nothing to do, nothing thrown
}

TEST(CacheFolderTest, PartialFilesOfOneEntryNeverShareAName)
{
    QTemporaryDir dir;
    // Folder and key are the same in both calls, so the difference must come from the part between
    // "key." and ".part". Two downloads of one entry can then write side by side.
    const QString a = CacheFolder::uniquePartialFile(dir.path(), "key");
    const QString b = CacheFolder::uniquePartialFile(dir.path(), "key");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(dir.path() + "/key.") && a.endsWith(".part"));
}
