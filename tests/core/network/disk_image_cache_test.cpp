/*
 * Runs the picture cache from end to end: a StandinServer offers files, the image provider or
 * prefetchImage loads them, and the tests look at the decoded picture, the files in the cache
 * folder and the number of requests. A load looks for the entry named after the URL, downloads it
 * if it is missing and decodes it; storing a file also trims the folder. The fixture gives each
 * test its own folder and waits for the thread pool before letting go of it, since cache work runs
 * there.
 */
#include "core/network/body_address.h"
#include "core/network/cache_folder.h"
#include "core/network/disk_image_cache.h"
#include "core/network/disk_image_provider.h"
#include "core/utils/app_folders.h"
#include "image_fixtures.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQuickImageResponse>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The picture stays null when there is an error, because the texture is asked for only after a
// success.
struct Loaded {
    QImage image;
    QString error;
};

// Loads a picture the way Qt Quick does, through an asynchronous response, and waits until it has
// finished. A requested size with a 0 leaves that side free.
Loaded loadThroughProvider(const QString& url, QSize requested = {})
{
    DiskImageProvider provider;
    // The "7/" in front has no part in the cache key: entries are named after the URL alone.
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(QStringLiteral("7/") + DiskImageProvider::encodeId(url), requested));
    bool finished = false;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    Loaded loaded{{}, response->errorString()};
    if (loaded.error.isEmpty()) {
        // textureFactory() passes ownership to the caller, so the result is held in a unique_ptr.
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        loaded.image = factory->image();
    }
    return loaded;
}

class DiskImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The cache folder follows the application support folder, so a new temporary directory
        // means an empty cache.
        AppFolders::setApplicationSupport(m_dir.path());
    }
    void TearDown() override
    {
        // Pool jobs may still be writing. They have to end before the folder setting is reset and
        // the directory is removed.
        QThreadPool::globalInstance()->waitForDone();
        AppFolders::setApplicationSupport({});
    }

    QString urlOf(const QString& name) const { return server.filesUrl(QStringLiteral("/images/") + name); }
    QString entryOf(const QString& url) const { return imageCacheFolder() + "/" + CacheFolder::keyOf(url); }
    QStringList folderFiles() const { return QDir(imageCacheFolder()).entryList(QDir::Files); }
    // The request count is how the tests tell a load from disk from a download.
    int requestsFor(const QString& name) const { return server.requestsTo("/images/" + name).size(); }

    QTemporaryDir m_dir;
    StandinServer server;
};

} // namespace

TEST_F(DiskImageCacheTest, AMissDownloadsIntoTheMd5EntryAndTheNextLoadIsServedFromDisk)
{
    const QByteArray jpeg = jpegBytes(40, 30);
    server.onStatic("a.jpg", jpeg, "image/jpeg");
    const QString url = urlOf("a.jpg");

    const Loaded first = loadThroughProvider(url);
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.image.size(), QSize(40, 30));
    QFile entry(entryOf(url));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The entry holds the bytes as the server sent them, not a picture encoded again.
    EXPECT_EQ(entry.readAll(), jpeg);
    EXPECT_EQ(cachedFileOf(url), entryOf(url));

    // Width 20 with a free height scales 40x30 to 20x15. The scaling concerns only the decoded
    // picture; the entry keeps its full size.
    const Loaded second = loadThroughProvider(url, QSize(20, 0));
    EXPECT_EQ(second.image.size(), QSize(20, 15));
    EXPECT_EQ(requestsFor("a.jpg"), 1);
    // The entry is the only file, so no partial file was left behind.
    EXPECT_EQ(folderFiles(), QStringList{CacheFolder::keyOf(url)});
}

TEST_F(DiskImageCacheTest, FailedDownloadsFailTheLoadAndLeaveNothingInTheFolder)
{
    const QByteArray jpeg = jpegBytes(64, 64);
    server.on("/images/missing.jpg", [](const StandinRequest&) { return StandinReply::withStatus(404, "nope"); });
    server.on("/images/empty.jpg", [](const StandinRequest&) { return StandinReply::bytes({}, "image/jpeg"); });
    server.on("/images/page.jpg",
              [](const StandinRequest&) { return StandinReply::bytes("<html>moved</html>", "text/html"); });
    server.on("/images/cut.jpg",
              [jpeg](const StandinRequest&) { return StandinReply::truncated(jpeg, jpeg.size() / 2); });

    // The four names stand for a bad status, an empty body, a body that is no picture and a
    // transfer cut in half. None may leave an entry or a partial file, or a later load would find
    // it.
    for (const QString& name : QStringList{"missing.jpg", "empty.jpg", "page.jpg", "cut.jpg"}) {
        SCOPED_TRACE(name.toStdString());
        const Loaded loaded = loadThroughProvider(urlOf(name));
        EXPECT_FALSE(loaded.error.isEmpty());
        EXPECT_TRUE(loaded.image.isNull());
        // A prefetch of a picture that cannot be had still completes normally, so callers need not
        // handle its failure.
        EXPECT_TRUE(runVoidTask(prefetchImage(urlOf(name))));
        EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(' ').toStdString();
    }
    EXPECT_TRUE(loadThroughProvider(urlOf("empty.jpg")).error.startsWith("empty image bytes: "));
}

TEST_F(DiskImageCacheTest, APictureAbove20MiBIsRefusedAndOneOfExactly20MiBLoads)
{
    // A JPEG padded behind its end: decoders stop at the end marker.
    QByteArray limit = jpegBytes(32, 32);
    // Zero bytes fill the file up to the limit, and the next assertion pins that limit to 20 *
    // 1024 * 1024 = 20,971,520 bytes. The larger file has exactly one byte more.
    limit.append(QByteArray(BodyAddress::kMaxPictureBytes - limit.size(), '\0'));
    ASSERT_EQ(limit.size(), 20 * 1024 * 1024);
    server.onStatic("limit.jpg", limit, "image/jpeg");
    server.onStatic("over.jpg", limit + QByteArray(1, '\0'), "image/jpeg");

    // The refused picture is loaded first, because the check for an empty folder would not hold
    // once the other one is stored.
    const Loaded over = loadThroughProvider(urlOf("over.jpg"));
    EXPECT_FALSE(over.error.isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(' ').toStdString();
    const Loaded atLimit = loadThroughProvider(urlOf("limit.jpg"));
    EXPECT_TRUE(atLimit.error.isEmpty()) << atLimit.error.toStdString();
    EXPECT_EQ(atLimit.image.size(), QSize(32, 32));
}

TEST_F(DiskImageCacheTest, AStalledDownloadEndsAfterSixtySecondsOfSilenceOnTheProjectClock)
{
    // The clock is replaced before the download starts, so that its time limits are set on the
    // fake one.
    FakeClock clock;
    const qint64 start = clock.nowMs();
    server.on("/images/slow.jpg", [](const StandinRequest&) { return StandinReply::headersThenStall(5000); });
    bool done = false;
    // URL and flag are parameters and not captures: the lambda object is gone at the end of the
    // statement while the coroutine is still suspended, but parameters live on in its frame.
    [](QString url, bool& flag) -> QCoro::Task<> {
        co_await prefetchImage(url);
        flag = true;
    }(urlOf("slow.jpg"), done);
    ASSERT_TRUE(server.waitForRequests(1));
    // The request is out: the watchdog now allows the silence limit instead of the connect limit.
    ASSERT_TRUE(waitUntil([&] { return clock.hasTimerDueAt(start + 60'000); }));
    // The clock has not moved since start, so 59,000 ms leave the download one second short of its
    // limit and the next 1,000 ms end it.
    clock.advance(59'000);
    EXPECT_FALSE(done);
    clock.advance(1'000);
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_F(DiskImageCacheTest, ConcurrentRequestsForOneUrlBothSucceedWithOneCleanEntry)
{
    server.on("/images/b.jpg", [](const StandinRequest&) {
        StandinReply reply = StandinReply::bytes(jpegBytes(300, 200), "image/jpeg");
        // The delay keeps the first download under way while the other two requests start, so that
        // they really overlap.
        reply.delayMs = 50;
        return reply;
    });
    const QString url = urlOf("b.jpg");
    int finished = 0;
    auto prefetch = [](QString u, int& count) -> QCoro::Task<> {
        co_await prefetchImage(u);
        ++count;
    };
    // A coroutine runs up to its first suspension when called, so both prefetches are under way
    // before the provider load begins.
    prefetch(url, finished);
    prefetch(url, finished);
    const Loaded loaded = loadThroughProvider(url);
    // The provider load waits only for itself, and the prefetches may still be open when it
    // returns.
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));

    EXPECT_EQ(loaded.image.size(), QSize(300, 200));
    EXPECT_EQ(folderFiles(), QStringList{CacheFolder::keyOf(url)});
    EXPECT_FALSE(QImage(entryOf(url)).isNull());
}

TEST_F(DiskImageCacheTest, AnEmptyOrUndecodableEntryIsFetchedAgain)
{
    server.onStatic("c.jpg", jpegBytes(10, 10), "image/jpeg");
    const QString url = urlOf("c.jpg");
    ASSERT_TRUE(QDir().mkpath(imageCacheFolder()));

    // The temporary QFile closes at the end of the statement, so the empty file is on disk before
    // it is looked up.
    QFile(entryOf(url)).open(QIODevice::WriteOnly); // zero bytes: missing
    EXPECT_TRUE(cachedFileOf(url).isEmpty());
    EXPECT_EQ(loadThroughProvider(url).image.size(), QSize(10, 10));
    EXPECT_EQ(requestsFor("c.jpg"), 1);

    QFile garbage(entryOf(url));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Unlike an empty file this one counts as present. The next load reads it from disk, fails to
    // decode it and removes it without asking the server, and the load after that downloads the
    // picture. That is why the count ends at 2 and not at 3.
    garbage.write("definitely not a picture");
    garbage.close();
    EXPECT_FALSE(loadThroughProvider(url).error.isEmpty());
    EXPECT_FALSE(QFile::exists(entryOf(url)));
    EXPECT_EQ(loadThroughProvider(url).image.size(), QSize(10, 10));
    EXPECT_EQ(requestsFor("c.jpg"), 2);
}

TEST_F(DiskImageCacheTest, PrefetchSkipsEmptyAndCachedUrlsAndAStoredFileTrimsTheFolder)
{
    server.onStatic("d.jpg", jpegBytes(8, 8), "image/jpeg");
    const QString url = urlOf("d.jpg");
    EXPECT_TRUE(runVoidTask(prefetchImage(QString())));
    EXPECT_TRUE(server.requests().isEmpty());

    ASSERT_TRUE(QDir().mkpath(imageCacheFolder()));
    QFile old(imageCacheFolder() + "/old");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // The old file fills the folder exactly to the bound, so any stored picture takes it over.
    // Being a day old, it is the first to go.
    ASSERT_TRUE(old.resize(CacheFolder::kBoundBytes));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    old.close();

    EXPECT_TRUE(runVoidTask(prefetchImage(url)));
    // Trimming runs in the thread pool and may outlast the prefetch, so the folder is looked at
    // only after the pool is idle.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(folderFiles(), QStringList{CacheFolder::keyOf(url)});

    // The entry exists by now, so this prefetch must end without a request.
    EXPECT_TRUE(runVoidTask(prefetchImage(url)));
    EXPECT_EQ(requestsFor("d.jpg"), 1);
}

TEST_F(DiskImageCacheTest, ClearingEmptiesTheFolderAndTheNextLoadCreatesItAgain)
{
    server.onStatic("e.jpg", jpegBytes(12, 6), "image/jpeg");
    const QString url = urlOf("e.jpg");
    ASSERT_TRUE(runVoidTask(prefetchImage(url)));
    EXPECT_GT(imageCacheSize(), 0);

    clearDiskImageCache();
    EXPECT_EQ(imageCacheSize(), 0);
    // Clearing removes the folder itself and not just its files, so the next download has to
    // create it again.
    EXPECT_FALSE(QDir(imageCacheFolder()).exists());

    EXPECT_EQ(loadThroughProvider(url).image.size(), QSize(12, 6));
    EXPECT_EQ(imageCacheSize(), QFileInfo(entryOf(url)).size());
}

TEST_F(DiskImageCacheTest, AnImageOfTheViewsComesThroughTheProviderAndEverySourceIsNew)
{
    server.onStatic("f.jpg", jpegBytes(48, 24, Qt::red), "image/jpeg");
    const QString url = urlOf("f.jpg");
    // Qt Quick keeps loaded pictures by their source. A new source for each call makes it ask the
    // provider again, while the URL inside still leads to the same entry.
    EXPECT_NE(imageProviderFor(url), imageProviderFor(url));

    QmlHarness harness;
    // The URL is handed in as an initial property, so the source binding already sees it while the
    // item is created.
    QQuickItem* image = harness.loadQml(R"(
        import QtQuick
        import Marlowfen
        Image {
            objectName: "picture"
            property string remote
            width: 48; height: 24
            source: DiskImageCache.imageProviderFor(remote)
        })",
                                        {{"remote", url}});
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(waitUntil([&] { return image->property("status").toInt() != 2; })); // 2: Loading
    EXPECT_EQ(image->property("status").toInt(), 1);                                // 1: Ready
    EXPECT_EQ(image->property("sourceSize").toSize(), QSize(48, 24));
    const QImage shot = harness.grab();
    // JPEG is lossy, so the red is compared with a margin and not with 255.
    EXPECT_EQ(QColor(shot.pixel(10, 10)).red() > 200, true);
    // An entry on disk shows that the picture came by way of the cache and was not loaded directly
    // by Qt Quick.
    EXPECT_FALSE(cachedFileOf(url).isEmpty());
}
