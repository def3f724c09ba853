/*
 * Tests reading a clip's duration and making thumbnails and covers from it, using small generated
 * clips and files that hold no video. The two sides treat bad input differently: durationOf
 * finishes with zero, while VideoThumbnailer::make throws a std::runtime_error. Each test works in
 * its own temporary folder.
 */
#include "features/media/video_engines.h"
#include "features/media/video_thumbnailer.h"

#include "core/utils/app_folders.h"

#include "support/media_fixtures.h"
#include "support/real_peers.h"
#include "support/run_task.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class VideoMediaTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        // EXPECT and not ASSERT, since ASSERT can only be used in functions returning void. The
        // file is closed when f goes out of scope, so the bytes are written out before the caller
        // uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(VideoMediaTest, DurationOfAClipIsItsLength)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("two.mp4"), 2.0, 160, 120);
    ASSERT_FALSE(clip.isEmpty());
    const auto ms = runTask(VideoEngines::durationOf(clip), 15000);
    ASSERT_TRUE(ms.has_value());
    // Accepts 1850 to 2150 ms, as the encoded length need not match the requested two seconds
    // exactly.
    EXPECT_NEAR(static_cast<double>(*ms), 2000.0, 150.0);
}

TEST_F(VideoMediaTest, DurationOfSomethingThatIsNoVideoIsZero)
{
    const QString text = writeFile(QStringLiteral("notes.mp4"), QByteArray("this is no video at all"));
    for (const QString& path : {text, dir.filePath(QStringLiteral("missing.mp4"))}) {
        const auto ms = runTask(VideoEngines::durationOf(path), 15000);
        // An empty optional would mean no result at all, which differs from a finished call that
        // answers zero.
        ASSERT_TRUE(ms.has_value()) << path.toStdString();
        EXPECT_EQ(*ms, 0) << path.toStdString();
    }
}

TEST_F(VideoMediaTest, ThumbnailIsAJpegOfTheVideoWithinTheEdgeBound)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("wide.mp4"), 1.0, 1280, 720);
    ASSERT_FALSE(clip.isEmpty());
    const auto path = runTask(VideoThumbnailer::make(clip, dir.filePath(QStringLiteral("thumbs"))), 20000);
    ASSERT_TRUE(path.has_value());
    QImage image(*path, "JPEG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), VideoThumbnailer::kMaxEdge);
    // The proportions are kept: 1280x720 scaled to 480 wide is 480 * 720 / 1280 = 270 high.
    EXPECT_EQ(image.height(), 270);
    // The test pattern is colourful: a real frame, not a black or empty picture.
    EXPECT_GT(qGray(image.pixel(image.width() / 8, image.height() / 4)), 30);

    // The same file gives the same picture path again.
    const auto again = runTask(VideoThumbnailer::make(clip, dir.filePath(QStringLiteral("thumbs"))), 20000);
    // Compares the optionals themselves; path is known to hold a value, so an empty second result
    // fails too.
    EXPECT_EQ(again, path);
}

// A cover on a fresh home, whose temporary folder does not exist yet: made there, at most 512 wide, fresh each time.
TEST_F(VideoMediaTest, ACoverIsMadeEvenBeforeTheTemporaryFolderExists)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("tall.mp4"), 1.0, 720, 1280);
    ASSERT_FALSE(clip.isEmpty());
    const QString folder = dir.filePath(QStringLiteral("fresh-home/cache/tmp"));
    AppFolders::setTemporary(folder);
    const auto cover = runTask(VideoThumbnailer::makeCover(clip), 20000);
    const auto second = runTask(VideoThumbnailer::makeCover(clip), 20000);
    // Reset before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would keep this folder.
    AppFolders::setTemporary({});
    ASSERT_TRUE(cover.has_value());
    EXPECT_TRUE(cover->startsWith(folder + QLatin1Char('/'))) << cover->toStdString();
    QImage image(*cover, "JPEG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), VideoThumbnailer::kCoverMaxWidth);
    // 720x1280 at 512 wide gives 512 * 1280 / 720 = 910.2, so 910 high.
    EXPECT_EQ(image.height(), 910);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *cover);
}

TEST_F(VideoMediaTest, ThumbnailOfSomethingThatIsNoVideoFails)
{
    // The name ends in .mp4 but the content is 2048 letters, so failing here depends on the
    // content and not on the extension.
    const QString text = writeFile(QStringLiteral("fake.mp4"), QByteArray(2048, 'z'));
    EXPECT_THROW(runTask(VideoThumbnailer::make(text, dir.filePath(QStringLiteral("thumbs"))), 20000),
                 std::runtime_error);
    EXPECT_THROW(runTask(VideoThumbnailer::make(dir.filePath(QStringLiteral("gone.mp4")), dir.path()), 20000),
                 std::runtime_error);
}
