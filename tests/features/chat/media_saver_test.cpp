/*
 * Saves pictures and videos into a temporary folder and checks where they land, that a repeated
 * name replaces the old file, and how failures arrive. MediaSaverImpl gets two functions, one for
 * the downloads folder and one for the temporary folder, and runVoidTask runs the save to its end
 * and lets its exceptions through.
 */
#include "features/chat/media_saver_io.h"

#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(MediaSaverTest, SecondPictureOfTheSameNameReplacesTheFirst)
{
    QTemporaryDir dir;
    const QString downloads = dir.filePath("Downloads");
    MediaSaverImpl saver([&] { return downloads; }, [&] { return dir.filePath("tmp"); });
    ASSERT_TRUE(runVoidTask(saver.saveImageBytes("first", "chat_1")));
    ASSERT_TRUE(runVoidTask(saver.saveImageBytes("second", "chat_1")));
    EXPECT_EQ(contentOf(downloads + "/chat_1.jpg"), "second");
    // A single file shows that the second save made no copy under another name.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files).size(), 1);
}

TEST(MediaSaverTest, WithoutDownloadsFolderFilesGoToTheTemporaryFolder)
{
    QTemporaryDir dir;
    // An empty path means there is no downloads folder.
    MediaSaverImpl saver([] { return QString(); }, [&] { return dir.filePath("tmp"); });
    QFile video(dir.filePath("v.mp4"));
    video.open(QIODevice::WriteOnly);
    video.write("VIDEO");
    video.close();
    ASSERT_TRUE(runVoidTask(saver.saveVideoFile(video.fileName(), "chat_2")));
    ASSERT_TRUE(runVoidTask(saver.saveVideoFile(video.fileName(), "chat_2"))); // replaces
    EXPECT_EQ(contentOf(dir.filePath("tmp/downloads/chat_2.mp4")), "VIDEO");
}

TEST(MediaSaverTest, MissingVideoRaisesAndCreatesNoFolder)
{
    QTemporaryDir dir;
    const QString downloads = dir.filePath("Downloads");
    MediaSaverImpl saver([&] { return downloads; }, [&] { return dir.filePath("tmp"); });
    const QString missing = dir.filePath("gone.mp4");
    try {
        runVoidTask(saver.saveVideoFile(missing, "chat_3"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "video file missing: " + missing);
    }
    // The source has to be checked before the folder is made.
    EXPECT_FALSE(QDir(downloads).exists());
}

TEST(MediaSaverTest, FileSystemErrorsPassOn)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    // A path below a plain file cannot become a folder. The temporary folder is usable, so a
    // silent fallback to it would fail the test.
    MediaSaverImpl saver([&] { return dir.filePath("blocker/sub"); }, [&] { return dir.path(); });
    EXPECT_THROW(runVoidTask(saver.saveImageBytes("x", "chat_4")), std::runtime_error);
}
