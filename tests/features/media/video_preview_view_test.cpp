/*
 * Loads the video preview page into an offscreen window and checks real playback through its state
 * object and its painted pixels. The fixture serves a generated clip over HTTP and wires the page
 * to a cache lookup and a discard callback that the tests control. Since playback needs both real
 * and fake time, the tests wait through drive() instead of a plain event loop. A test that wants a
 * cached copy has to set it before load(), because the page may ask for it while loading.
 */
#include "features/chat/video_preview_page_state.h"
#include "features/main/app_wiring.h"
#include "features/media/video_engines.h"

#include "support/fake_clock.h"
#include "support/media_fixtures.h"
#include "support/qml_harness.h"
#include "support/real_peers.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The chat's video preview offscreen with real libmpv on a clip the stand-in serves.
struct VideoPreviewViewTest : ::testing::Test {
    FakeClock clock{1'700'000'000'000};
    QTemporaryDir dir;
    StandinServer server;
    QByteArray clipBytes;
    std::optional<QString> cached;
    QStringList discarded;
    // Declared last so that it is destroyed first: the wiring callbacks reach back into cached and
    // discarded.
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // Without ffmpeg there is no clip and no route, so each test repeats this check and
        // reports the missing peer itself.
        if (!MediaFixtures::ffmpegInstalled())
            return;
        const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("clip.mp4"), 3.0, 320, 240, true);
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        clipBytes = file.readAll();
        server.on(QStringLiteral("/video/clip.mp4"),
                  [this](const StandinRequest& r) { return StandinReply::ranged(r, clipBytes, "video/mp4"); });
    }

    QString url() const { return server.filesUrl(QStringLiteral("/video/clip.mp4")); }

    QQuickItem* load()
    {
        harness = std::make_unique<QmlHarness>(QSize(400, 500));
        AppWiring wiring;
        wiring.video.prepareVideoPlayback = [this](QString) { return cached; };
        wiring.video.discardCachedVideo = [this](QString u) { discarded << u; };
        wiring.video.createEngine = [](QString file, QString u, bool loop, double volume) {
            return VideoEngines::create(file, u, loop, volume);
        };
        AppWiring::install(harness->engine(), wiring);
        return harness->loadType(QStringLiteral("VideoPreviewPage"), {{QStringLiteral("url"), url()}});
    }

    // libmpv works on its threads and waits on the project clock: give it real time and fake time in turns.
    bool drive(const std::function<bool()>& done, int steps = 600)
    {
        // One step gives at least 40 ms of real time and then 50 ms of fake time, so 600 steps
        // allow about 24 s real and 30 s fake, and 100 steps about 4 s and 5 s.
        for (int i = 0; i < steps; ++i) {
            if (done())
                return true;
            QDeadlineTimer until(40);
            while (!until.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            clock.advance(50);
        }
        return done();
    }

    VideoPreviewPageState* state(QQuickItem* page) const
    {
        return qobject_cast<VideoPreviewPageState*>(page->property("state").value<QObject*>());
    }
    bool framePainted()
    {
        const QImage shot = harness->grab();
        // The sampled row is 52 + 224 = 276, the same point the tests click. A black pixel sums to
        // 0, so a sum above 100 means something brighter was painted there.
        const QRgb middle = shot.pixel(200, 52 + 224);
        return qRed(middle) + qGreen(middle) + qBlue(middle) > 100;
    }
};

TEST_F(VideoPreviewViewTest, PlaysTheClipFromTheAddressShowsItsFrameAndATapPauses)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    QQuickItem* page = load();
    ASSERT_NE(page, nullptr);
    VideoPreviewPageState* preview = state(page);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(drive([&] { return preview->ready() && preview->engine()->isPlaying(); }));
    ASSERT_TRUE(drive([&] { return framePainted(); }));
    harness->grabTo(QStringLiteral("chat_video_preview_playing"));
    EXPECT_TRUE(discarded.isEmpty());

    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, QPoint(200, 276));
    EXPECT_TRUE(drive([&] { return !preview->engine()->isPlaying(); }, 100));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, QPoint(200, 276));
    EXPECT_TRUE(drive([&] { return preview->engine()->isPlaying(); }, 100));
    harness->unload();
}

TEST_F(VideoPreviewViewTest, ACorruptCachedCopyIsDiscardedAndTheAddressPlays)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    const QString broken = dir.filePath(QStringLiteral("cached.mp4"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 equal bytes exist as a file but are no video, so the failure comes from opening the
    // copy, not from a missing path.
    file.write(QByteArray(4096, 'x'));
    file.close();
    cached = broken;
    QQuickItem* page = load();
    ASSERT_NE(page, nullptr);
    VideoPreviewPageState* preview = state(page);
    ASSERT_TRUE(drive([&] { return preview->ready(); }));
    EXPECT_EQ(discarded, QStringList{url()});
    EXPECT_TRUE(drive([&] { return framePainted(); }));
    // Together with the painted frame, this request shows that the picture came from the server
    // and not from the broken copy.
    EXPECT_FALSE(server.requestsTo(QStringLiteral("/video/clip.mp4")).isEmpty());
    harness->unload();
}

} // namespace
