/*
 * Checks the video cache: a miss plays from the network and stores a copy in the background, a
 * later call finds that copy, and failed downloads are retried. The fixture replaces the
 * downloader and the gate, both process-wide settings, with scripted ones, so that the fake clock
 * decides when a download ends. The default gate and the HTTP downloader are called directly in
 * tests of their own. Files go to a temporary folder, and the settings are reset after each test.
 */
#include "console_capture.h"
#include "core/network/cache_folder.h"
#include "core/network/media_cache_cleanup.h"
#include "core/network/network_monitor.h"
#include "core/network/video_cache_io.h"
#include "core/utils/app_folders.h"
#include "fake_resolver.h"
#include "image_fixtures.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A downloader whose every call takes a second of project time and then succeeds, writes nothing, or fails.
struct ScriptedDownloader {
    // WriteNothing still creates the file, but empty; Fail throws before the file is opened.
    enum class Outcome { Write, WriteNothing, Fail };
    Outcome outcome = Outcome::Write;
    qint64 durationMs = 1000;
    QStringList calls;
    QList<qint64> startedAt;
    int running = 0;
    int mostAtOnce = 0;

    // The returned function holds a pointer to this object, so it must not be called after the
    // object is gone; the fixture's TearDown resets the setting in time.
    VideoCacheDownloader function()
    {
        return [this](QString url, QString file) -> QCoro::Task<> {
            calls << url;
            startedAt << Clock::instance().nowMs();
            // Raised before the sleep and lowered after it, so the peak counts downloads that
            // overlap in project time.
            mostAtOnce = std::max(mostAtOnce, ++running);
            co_await Clock::instance().sleep(durationMs);
            --running;
            if (outcome == Outcome::Fail)
                throw std::runtime_error("connection reset");
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            if (outcome == Outcome::Write)
                out.write("video bytes");
        };
    }
};

class VideoCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        AppFolders::setApplicationSupport(m_dir.path());
        videoCacheDownloader() = downloader.function();
        videoWarmGate() = []() -> QCoro::Task<bool> { co_return true; };
    }
    void TearDown() override
    {
        // Pool work is waited for first, since it could still be using the folder and settings
        // that the next lines take away.
        QThreadPool::globalInstance()->waitForDone();
        resetVideoCacheSettings();
        AppFolders::setApplicationSupport({});
    }

    // Starts warmVideoCache without waiting; the flag turns true when it completes.
    std::shared_ptr<bool> startWarm(const QString& url)
    {
        auto done = std::make_shared<bool>(false);
        [](QString u, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await warmVideoCache(u);
            *flag = true;
        }(url, done);
        // A flag that is already true here means the call completed without having to wait, which
        // several tests check directly.
        return done;
    }

    QTemporaryDir m_dir;
    FakeClock clock{1'000'000};
    ScriptedDownloader downloader;
};

} // namespace

TEST(VideoCacheExtensionTest, TakesAShortLowerCaseExtensionOfThePathOnly)
{
    // Anything unsuitable falls back to .mp4: no extension, one of a single letter (.a) or of
    // seven (.toolong), or a dot that belongs to a folder (v.1). The name in the query does not
    // count either, so abc.mov?x=a.webm gives .mov.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://h/v/abc.MP4", ".mp4"},     {"http://h/v/abc.webm", ".webm"}, {"http://h/v/abc", ".mp4"},
        {"http://h/v/abc.toolong", ".mp4"}, {"http://h/v.1/abc", ".mp4"},     {"http://h/v/abc.mov?x=a.webm", ".mov"},
        {"http://h/v/abc.m3u8", ".m3u8"},   {"http://h/v/abc.a", ".mp4"},
    };
    for (const auto& [url, extension] : cases)
        EXPECT_EQ(videoCacheExtensionOf(url), QString(extension)) << url;
}

TEST(FormatCacheSizeTest, PicksTheUnitAndItsDecimals)
{
    // Sizes are in steps of 1024: 1536 bytes are 1.5 KB, shown as 2 KB. The unit is picked before
    // rounding, so one byte less than a megabyte reads "1024 KB" and not "1.0 MB". Negative sizes
    // count as zero.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0 KB"},
        {-5, "0 KB"},
        {1536, "2 KB"},
        {1'572'864, "1.5 MB"},
        {3'221'225'472, "3.00 GB"},
        {1'048'575, "1024 KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatCacheSize(bytes), QString(text)) << bytes;
}

TEST_F(VideoCacheTest, AMissPlaysFromTheNetworkAndTheNextCallFindsTheStoredCopy)
{
    ConsoleCapture console;
    const QString url = "http://h/v/clip.MP4";
    // No path means playing from the network; the same call has also started the download, which
    // ends when the clock moves by one second.
    EXPECT_EQ(prepareVideoPlayback(url), std::nullopt);
    EXPECT_EQ(console.startingWith("[VideoCache] 未命中，网络播放并后台落盘 "),
              QStringList{"[VideoCache] 未命中，网络播放并后台落盘 " + url});
    clock.advance(1000);

    // The name is the key of the URL plus the extension in lower case, so .MP4 is stored as .mp4.
    const QString entry = videoCacheFolder() + "/" + CacheFolder::keyOf(url) + ".mp4";
    EXPECT_EQ(cachedVideoPathOf(url), std::optional<QString>(entry));
    // The temporary .part name must be gone once the copy is in place.
    EXPECT_FALSE(QFile::exists(entry + ".part"));

    clock.advance(3'600'000);
    EXPECT_EQ(prepareVideoPlayback(url), std::optional<QString>(entry));
    // A hit sets the file's time to the project's now, an hour after it was stored. Whole seconds
    // are compared, as a file system may keep coarser times than milliseconds.
    EXPECT_EQ(QFileInfo(entry).lastModified().toMSecsSinceEpoch() / 1000, clock.nowMs() / 1000);
    EXPECT_EQ(downloader.calls.size(), 1);
    EXPECT_EQ(console.startingWith("[VideoCache] 命中本地 "),
              QStringList{"[VideoCache] 命中本地 " + url + " -> " + entry});

    discardCachedVideo(url);
    EXPECT_EQ(cachedVideoPathOf(url), std::nullopt);
    EXPECT_EQ(videoCacheSize(), 0);
}

TEST_F(VideoCacheTest, CallsForOneUrlJoinOneJobAndAThirdDownloadWaitsForASlot)
{
    auto a1 = startWarm("http://h/a.mp4");
    auto a2 = startWarm("http://h/a.mp4");
    auto b = startWarm("http://h/b.mp4");
    auto c = startWarm("http://h/c.mp4");
    // Both calls for a share one job and one slot, b takes the second slot, and c has to wait.
    EXPECT_EQ(downloader.calls, (QStringList{"http://h/a.mp4", "http://h/b.mp4"}));

    // At 1000 ms a and b end, which frees a slot and starts c; c ends at 2000 ms.
    clock.advance(1000);
    EXPECT_TRUE(*a1 && *a2 && *b);
    EXPECT_FALSE(*c);
    EXPECT_EQ(downloader.calls.size(), 3);
    clock.advance(1000);
    EXPECT_TRUE(*c);
    EXPECT_EQ(downloader.mostAtOnce, 2);
    EXPECT_EQ(downloader.calls.count("http://h/a.mp4"), 1);

    // The finished job is gone: a later call for a cached URL ends at once without downloading.
    EXPECT_TRUE(*startWarm("http://h/a.mp4"));
    EXPECT_EQ(downloader.calls.size(), 3);
}

TEST_F(VideoCacheTest, FailedAttemptsWaitThreeThenSixSecondsAndTheJobGivesUpAfterTheThird)
{
    ConsoleCapture console;
    downloader.outcome = ScriptedDownloader::Outcome::WriteNothing; // an empty file counts as a failure
    const qint64 t0 = clock.nowMs();
    auto done = startWarm("http://h/x.mp4");
    // The first attempt ends at 1000 ms and the wait lasts 3000 ms, so at 3999 ms there is still
    // one call, and the next millisecond brings the second.
    clock.advance(1000 + 2999);
    EXPECT_EQ(downloader.calls.size(), 1);
    clock.advance(1);
    EXPECT_EQ(downloader.calls.size(), 2);
    // The second attempt runs from 4000 to 5000 ms, and after a wait of 6000 ms the third starts
    // at 11,000 ms.
    clock.advance(1000 + 6000);
    EXPECT_EQ(downloader.startedAt, (QList<qint64>{t0, t0 + 4000, t0 + 11000}));
    EXPECT_FALSE(*done);
    clock.advance(1000);
    // Giving up at 12,000 ms completes the warm-up normally: the caller sees no exception, only
    // the log tells of it.
    EXPECT_TRUE(*done);
    EXPECT_EQ(console.startingWith("[VideoCache] 第 "),
              (QStringList{"[VideoCache] 第 1 次预取失败，3000ms 后重试 http://h/x.mp4",
                           "[VideoCache] 第 2 次预取失败，6000ms 后重试 http://h/x.mp4"}));
    EXPECT_EQ(console.startingWith("[VideoCache] 预取失败 "),
              QStringList{"[VideoCache] 预取失败 3 次，放弃 http://h/x.mp4: 空响应"});
    // Neither an empty video nor a .part file may be left behind.
    EXPECT_TRUE(QDir(videoCacheFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(VideoCacheTest, AClosedGateEndsTheJobWithoutDownloadingAndBlobUrlsAreSkipped)
{
    int asked = 0;
    videoWarmGate() = [&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    EXPECT_TRUE(*startWarm("http://h/y.mp4"));
    EXPECT_TRUE(*startWarm("http://h/y.mp4"));
    EXPECT_TRUE(*startWarm("blob:http://h/z"));
    EXPECT_TRUE(*startWarm(""));
    // The gate is asked twice for the same URL, so a refusal is not remembered; the blob URL and
    // the empty one end before reaching it.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(downloader.calls.isEmpty());
}

TEST_F(VideoCacheTest, TheDefaultGateRefusesWhileTheServerIsOfflineOrWithoutALink)
{
    FakePlugins plugins;
    auto resolver = std::make_shared<FakeResolver>();
    PluginRegistry::set<HostResolver>(resolver);
    resolver->immediate = QList<QHostAddress>{};
    // The gate reads the shared monitor, so its state is set through a refresh. It is forced
    // because both refreshes happen at the same clock time.
    ASSERT_EQ(runTask(NetworkMonitor::instance()->refresh(true)), std::optional<bool>(false));
    EXPECT_EQ(runTask(defaultVideoWarmGate()), std::optional<bool>(false));
    resolver->immediate = FakeResolver::someAddress();
    // This also puts the shared monitor back online, so no offline state carries over to later
    // tests.
    ASSERT_EQ(runTask(NetworkMonitor::instance()->refresh(true)), std::optional<bool>(true));
    PluginRegistry::remove<HostResolver>();
    EXPECT_EQ(runTask(defaultVideoWarmGate()), std::optional<bool>(true));

    // With the server reachable, the link alone decides: Offline refuses, while Unknown lets the
    // download go ahead.
    plugins.connectivity->status = Connectivity::Status::Offline;
    EXPECT_EQ(runTask(defaultVideoWarmGate()), std::optional<bool>(false));
    plugins.connectivity->status = Connectivity::Status::Unknown;
    EXPECT_EQ(runTask(defaultVideoWarmGate()), std::optional<bool>(true));
}

TEST_F(VideoCacheTest, TheHttpDownloaderStreamsTheBodyAndDeletesTheFileOnABadStatus)
{
    StandinServer server;
    const QByteArray body(3 * 1024 * 1024, 'v');
    server.onStatic("v/ok.mp4", body, "video/mp4");
    server.on("/images/v/bad.mp4", [](const StandinRequest&) { return StandinReply::withStatus(500, "oops"); });
    const QString file = m_dir.filePath("out.part");

    EXPECT_TRUE(runVoidTask(httpVideoCacheDownloader(server.filesUrl(QStringLiteral("/images/v/ok.mp4")), file)));
    EXPECT_EQ(QFileInfo(file).size(), body.size());

    // The target still holds the complete body of the good download, so the check below shows that
    // a bad status removes an existing file too.
    EXPECT_THROW(runVoidTask(httpVideoCacheDownloader(server.filesUrl(QStringLiteral("/images/v/bad.mp4")), file)),
                 std::exception);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(VideoCacheTest, ClearingBothCachesEmptiesBothFolders)
{
    // Opening a file for writing does not create its folder, so both are made first.
    ASSERT_TRUE(QDir().mkpath(videoCacheFolder()));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("img_cache")));
    for (const QString& path : QStringList{videoCacheFolder() + "/a.mp4", m_dir.filePath("img_cache/b")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    // Five bytes in each folder: the total covers videos and images together.
    EXPECT_EQ(mediaCacheSize(), 10);
    ASSERT_TRUE(runVoidTask(clearAllMediaCaches()));
    EXPECT_EQ(mediaCacheSize(), 0);
    // Clearing removes the folders themselves, not just their files, so later writers have to
    // create them again.
    EXPECT_FALSE(QDir(videoCacheFolder()).exists());
    EXPECT_FALSE(QDir(m_dir.filePath("img_cache")).exists());
}
