#include "features/main/app_wiring.h"
#include "features/media/video_engines.h"
#include "features/tiktok/tiktok_controller.h"
#include "features/tiktok/tiktok_page_state.h"
#include "features/tiktok/video_feed_page_state.h"

#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/media_fixtures.h"
#include "support/opengl_rerun.h"
#include "support/qml_harness.h"
#include "support/real_peers.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/standin_video_library.h"
#include "support/wait_until.h"

#include <QDeadlineTimer>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The feed tab as the phone layout's shell holds it: the tab's page in a stack above the bottom bar, whose grey
// labels are the last thing the scene graph draws in a frame.
constexpr char kPhoneShell[] = R"(
import QtQuick
import QtQuick.Layouts
import Marlowfen
ColumnLayout {
    spacing: 0
    StackLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        TikTokPage {}
    }
    BottomTabBar {
        Layout.fillWidth: true
        tabs: ["Video", "Chat", "ABO", "Stories", "Other"].map(
            (label, i) => ({ icon: "", label: label, badge: "", selected: i === 0 }))
    }
}
)";

// The feed over a real controller, the stand-in and libmpv, every video a cached white clip.
struct PhoneFeed {
    FakeClock clock;
    AccountFixture account;
    QTemporaryDir dir;
    StandinServer server;
    StandinVideoLibrary library{server};
    TikTokController controller;
    QString clip;
    QStringList log;
    std::unique_ptr<QmlHarness> harness;

    VideoPageServices services()
    {
        VideoPageServices s;
        s.controller = [this] { return &controller; };
        s.prepareVideoPlayback = [this](QString) -> std::optional<QString> { return clip; };
        s.createEngine = [](QString file, QString url, bool loop, double volume) {
            return VideoEngines::create(std::move(file), std::move(url), loop, volume);
        };
        s.isBlocked = [](QString) { return false; };
        s.logToFile = [this](const QString& line) { log << line; };
        return s;
    }

    // libmpv works on its threads and waits on the project clock: real time and fake time in turns.
    bool drive(const std::function<bool()>& done, int steps = 300)
    {
        for (int i = 0; i < steps; ++i) {
            if (done())
                return true;
            QDeadlineTimer slice(30);
            while (!slice.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            clock.advance(50);
        }
        return done();
    }

    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
};

// The lowest channel of the picture around a point (the video's white should be near 255 everywhere).
int darkestChannelAround(const QImage& shot, QPoint at)
{
    int darkest = 255;
    for (int dy = -8; dy <= 8; dy += 8) {
        for (int dx = -8; dx <= 8; dx += 8) {
            const QRgb p = shot.pixel(at + QPoint(dx, dy));
            darkest = std::min({darkest, qRed(p), qGreen(p), qBlue(p)});
        }
    }
    return darkest;
}

} // namespace

// The real program's path: libmpv's OpenGL renderer inside the scene graph's frame. libmpv draws with the OpenGL
// state it finds, and the bottom bar's grey text left its blending by a constant grey behind: the video showed at
// 0.6 of its brightness.
TEST(TikTokOpenGLViewTest, AWhiteClipShowsWhiteInThePhoneFeed)
{
    if (!OpenGLRerun::isChild())
        return OpenGLRerun::expectPassesInChild();
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    OpenGLRerun::useOpenGL();

    PhoneFeed feed;
    ASSERT_TRUE(feed.server.isListening());
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(feed.server.host())));
    feed.account.setAccount(QStringLiteral("me"));
    feed.clip = MediaFixtures::makeSolidClip(feed.dir.path(), QStringLiteral("white.mp4"), 4.0, 270, 480,
                                             QStringLiteral("white"));
    ASSERT_FALSE(feed.clip.isEmpty());
    feed.library.pages = {StandinVideoLibrary::videosBy({"a", "b"}, 1)};
    feed.library.totalPages = 1;

    feed.harness = std::make_unique<QmlHarness>(QSize(450, 845));
    ASSERT_EQ(feed.harness->window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    AppWiring wiring;
    wiring.video = feed.services();
    AppWiring::install(feed.harness->engine(), wiring);
    ASSERT_NE(feed.harness->loadQml(kPhoneShell), nullptr);

    // The feed's requests end before the fake clock moves: the watched report answered, the covers failed.
    QQuickItem* page = feed.item(QStringLiteral("tikTokPage"));
    ASSERT_NE(page, nullptr);
    auto* pageState = page->property("state").value<TikTokPageState*>();
    ASSERT_TRUE(waitUntil([&] { return pageState->view() == "feed" && feed.library.plays.size() == 1; }));
    QQuickItem* cover = feed.item(QStringLiteral("videoFeedCover"));
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cover->property("status").toInt() == 3; })); // Image.Error
    feed.harness->settle();

    QQuickItem* video = feed.item(QStringLiteral("videoFeedPage"));
    ASSERT_NE(video, nullptr);
    auto* videoState = video->property("state").value<VideoFeedPageState*>();
    ASSERT_TRUE(feed.drive([&] { return videoState->ready() && videoState->engine()->isPlaying(); }))
        << feed.log.join('\n').toStdString();
    QQuickItem* surface = feed.item(QStringLiteral("videoFeedSurface"));
    ASSERT_NE(surface, nullptr);
    const QPoint middle = surface->mapToScene(QPointF(surface->width() / 2, surface->height() / 2)).toPoint();
    ASSERT_TRUE(feed.drive([&] { return darkestChannelAround(feed.harness->grab(), middle) > 60; }, 100));

    // Frames drawn while it plays, each after a frame that ended with the bar's text.
    feed.drive([] { return false; }, 10);
    const QImage shot = feed.harness->grab();
    EXPECT_GE(darkestChannelAround(shot, middle), 245);
    EXPECT_GE(darkestChannelAround(shot, middle + QPoint(0, int(surface->height() / 3))), 245);
    EXPECT_FALSE(feed.harness->grabTo(QStringLiteral("tiktok-opengl-phone-feed-white")).isEmpty());
}
