// The 30-minute limit of chat and lecture videos, read by the app's own probe (the media module) from real clips.

#include "features/chat/lecture_dialog_state.h"

#include "support/media_fixtures.h"
#include "support/real_peers.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A still picture at one frame a second: half an hour and more in a few kilobytes, made in well under a second.
QString makeStill(const QString& folder, const QString& name, int seconds)
{
    const QString path = QDir(folder).filePath(name);
    QProcess ffmpeg;
    // The source is a generated 16 by 16 grey picture at one frame a second, so the length in
    // seconds is also the number of frames. -y overwrites an existing file instead of waiting for
    // an answer.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=gray:s=16x16:r=1:d=%1").arg(seconds), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    // ffmpeg failing to start, taking over a minute, returning an error or leaving no file all end
    // in an empty path, which the caller asserts on.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !QFileInfo(path).isFile())
        return {};
    return path;
}

TEST(ChatVideoLength, TheAppsProbeRefusesAVideoOverThirtyMinutesAndPassesShorterOrUnreadableOnes)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    QTemporaryDir dir;
    // The limit is 30 * 60 = 1800 seconds. The two clips lie one second above and one below it; a
    // clip of exactly 1800 is not covered.
    const QString longer = makeStill(dir.path(), QStringLiteral("long.mp4"), 1801);
    const QString limit = makeStill(dir.path(), QStringLiteral("limit.mp4"), 1799);
    const QString shortClip = MediaFixtures::makeClip(dir.path(), QStringLiteral("short.mp4"), 2.0, 160, 90);
    ASSERT_FALSE(longer.isEmpty());
    ASSERT_FALSE(limit.isEmpty());
    ASSERT_FALSE(shortClip.isEmpty());
    QFile junk(dir.filePath(QStringLiteral("junk.mp4")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a video");
    // Closing writes the buffered bytes out before the probe opens the file.
    junk.close();

    // Copied out of the temporary services object, so the probe stays usable after that object is
    // gone.
    const VideoDurationProbe probe = LectureDialogServices::forApp().videoDurationMs;
    const struct {
        QString path;
        bool tooLong;
    } cases[] = {{longer, true}, {limit, false}, {shortClip, false}, {junk.fileName(), false}};
    for (const auto& c : cases) {
        const std::optional<bool> tooLong = runTask(chatVideoTooLong(probe, c.path), 30000);
        // First that an answer arrived at all, then its value: an empty optional must not pass for
        // "not too long".
        ASSERT_TRUE(tooLong) << c.path.toStdString();
        EXPECT_EQ(*tooLong, c.tooLong) << c.path.toStdString();
    }
}

} // namespace
