/*
 * Checks how one feed page opens its video, falls back from a cached copy to the network, and
 * decides when to play and how loud. VideoFeedPageState runs over a real libmpv engine, with
 * services() standing in for the cache and the log and a shared TikTokController carrying mute and
 * tab visibility. Tests build pages with page() and then wait through drive(), since libmpv needs
 * real time while the app's timers follow a fake clock. Each test needs the clip made with ffmpeg
 * and reports a missing peer without it.
 */
#include "features/tiktok/video_feed_page_state.h"

#include "core/debug_log/log_file.h"
#include "features/media/video_engines.h"
#include "features/tiktok/tiktok_controller.h"

#include "support/fake_clock.h"
#include "support/media_fixtures.h"
#include "support/real_peers.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// The feed page over a real engine (libmpv) and a stand-in serving the clip; the video cache is a map the test
// fills, the log a list.
class VideoFeedPageStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.isListening());
        setLogDir(dir.filePath(QStringLiteral("log")));
        // Leaves clip empty, which the tests take as the sign to stop early.
        if (!MediaFixtures::ffmpegInstalled())
            return;
        clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("clip.mp4"), 2.0, 270, 480, true);
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The handler keeps its own copy of the bytes, as it is called long after this method has
        // returned. It answers byte ranges, so the player can read the clip in parts.
        server.on(QStringLiteral("/tiktok/clip.mp4"),
                  [bytes](const StandinRequest& r) { return StandinReply::ranged(r, bytes, "video/mp4"); });
        QFile damaged(dir.filePath(QStringLiteral("damaged.mp4")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("a cached copy that is no video\n");
    }

    VideoPageServices services()
    {
        VideoPageServices s;
        s.controller = [this] { return &controller; };
        // A URL missing from the map gives nullopt, which sends the page to the network; otherwise
        // the page gets the path of the local file.
        s.prepareVideoPlayback = [this](QString url) -> std::optional<QString> {
            const auto it = cache.find(url);
            return it == cache.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        // Also erases the entry, so a later question for the same URL finds no cached copy.
        s.discardCachedVideo = [this](QString url) {
            discarded << url;
            cache.erase(url);
        };
        s.createEngine = [](QString file, QString url, bool loop, double volume) {
            return VideoEngines::create(std::move(file), std::move(url), loop, volume);
        };
        s.logToFile = [this](const QString& line) { log << line; };
        return s;
    }

    // The active flag is set before start(), so the page's first decision is already made with the
    // right value. The caller owns the page, and it has to go before the fixture whose fields its
    // services use.
    std::unique_ptr<VideoFeedPageState> page(const QString& url, bool active)
    {
        auto state = std::make_unique<VideoFeedPageState>(services());
        state->setVideoUrl(url);
        state->setActive(active);
        state->start();
        return state;
    }

    // Lets libmpv work in real time while the engine's waits run on the fake clock.
    bool drive(const std::function<bool()>& until, int steps = 200)
    {
        // A step gives libmpv 30 ms of real time and moves the fake clock by 50 ms, so the default
        // 200 steps allow about 6 seconds real and 10 seconds fake.
        for (int i = 0; i < steps; ++i) {
            if (until())
                return true;
            QDeadlineTimer slice(30);
            while (!slice.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            clock.advance(50);
            // With no event loop running, processEvents leaves objects given to deleteLater alive;
            // this call carries out those deletions.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Asked once more, because the last step may have brought the change.
        return until();
    }

    QString url(const char* path) const { return server.filesUrl(QString::fromLatin1(path)); }
    // Reads the value libmpv itself holds, not the one the page asked for. The page must already
    // have an engine.
    double volumeOf(VideoFeedPageState& state) const
    {
        return state.engine()->playerProperty(QStringLiteral("volume")).toDouble();
    }

    FakeClock clock;
    QTemporaryDir dir;
    StandinServer server;
    TikTokController controller;
    QString clip;
    std::map<QString, QString> cache;
    QStringList discarded;
    QStringList log;
};

} // namespace

TEST_F(VideoFeedPageStateTest, ADamagedCachedCopyIsDroppedAndTheNetworkPlays)
{
    if (clip.isEmpty())
        return missingPeer("ffmpeg");
    const QString video = url("/tiktok/clip.mp4");
    // The file exists but holds a line of text, so the cache lookup succeeds and opening the video
    // fails.
    cache[video] = dir.filePath(QStringLiteral("damaged.mp4"));
    auto state = page(video, true);
    ASSERT_TRUE(drive([&] { return state->ready(); })) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("[VIDEO] 本地缓存打开失败，丢弃缓存改走网络: ")).size(), 1);
    // The first failure is handled within the opening, so it must not be logged as a failure of
    // the whole.
    EXPECT_TRUE(log.filter(QStringLiteral("_initPlayer FAILED")).isEmpty());
    EXPECT_EQ(discarded, QStringList{video});
    EXPECT_EQ(cache.count(video), 0u);
    // The player's own path is the URL and not the local file, which proves where the picture
    // comes from.
    EXPECT_EQ(state->engine()->playerProperty(QStringLiteral("path")), video);
    EXPECT_EQ(state->lastDecision(), std::optional<bool>(true));
    EXPECT_TRUE(drive([&] { return state->engine()->isPlaying(); }));
}

TEST_F(VideoFeedPageStateTest, WhenBothFailTheCoverStaysAndATapDoesNothing)
{
    if (clip.isEmpty())
        return missingPeer("ffmpeg");
    // The fixture serves nothing at this URL, so the network fails after the damaged copy has.
    const QString video = url("/tiktok/none.mp4");
    cache[video] = dir.filePath(QStringLiteral("damaged.mp4"));
    auto state = page(video, true);
    ASSERT_TRUE(drive([&] { return !log.filter(QStringLiteral("_initPlayer FAILED")).isEmpty(); }));
    EXPECT_EQ(discarded, QStringList{video});
    qsizetype failed = 0;
    // Finds the position of the failure line, since the line right after it is checked too.
    while (failed < log.size() && !log[failed].startsWith(QStringLiteral("[VIDEO] _initPlayer FAILED: ")))
        ++failed;
    ASSERT_LT(failed, log.size());
    // value() gives an empty string past the end, so a missing trace fails the check instead of
    // reading out of range.
    EXPECT_FALSE(log.value(failed + 1).isEmpty()); // the stack trace
    EXPECT_FALSE(state->ready());
    state->tap();
    // Ten steps, about 300 ms real and 500 ms fake, in which a tap that wrongly started something
    // would show.
    drive([] { return false; }, 10);
    EXPECT_FALSE(state->ready());
    // There may be no engine left at all, so the pointer is tested first.
    EXPECT_FALSE(state->engine() && state->engine()->isPlaying());
}

TEST_F(VideoFeedPageStateTest, PlaysOnlyWhenActiveOnAVisibleTabAtTheFeedsSound)
{
    if (clip.isEmpty())
        return missingPeer("ffmpeg");
    // An inactive page still opens its video and becomes ready; it just does not play.
    auto state = page(url("/tiktok/clip.mp4"), false);
    ASSERT_TRUE(drive([&] { return state->ready(); })) << log.join('\n').toStdString();
    EXPECT_EQ(state->lastDecision(), std::optional<bool>(false));
    EXPECT_TRUE(drive([&] { return volumeOf(*state) == 0.0; })); // the feed starts muted

    // Each row starts from the state the row before it left. The decision changes in the first,
    // third and last rows; the others keep it, such as the second, where only the sound differs.
    const struct {
        bool active;
        bool tabVisible;
        bool muted;
    } cases[] = {
        {true, true, true},   {true, true, false}, {true, false, false}, {false, true, false},
        {false, false, true}, {true, false, true}, {false, true, true},  {true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "active " << c.active << " tab " << c.tabVisible << " muted " << c.muted);
        log.clear();
        // Taken before the three setters below, to tell whether the row as a whole changes the
        // decision.
        const std::optional<bool> before = state->lastDecision();
        controller.setTabVisible(c.tabVisible);
        // The controller offers a toggle, so it is called just when the wanted state differs.
        if (controller.muted() != c.muted)
            controller.toggleMute();
        state->setActive(c.active);
        const bool play = c.active && c.tabVisible;
        EXPECT_EQ(state->lastDecision(), std::optional<bool>(play));
        EXPECT_TRUE(drive([&] { return state->engine()->isPlaying() == play; }));
        // Volume follows mute even on a page that is paused: the fourth row does not play and
        // still has 100.
        EXPECT_TRUE(drive([&] { return volumeOf(*state) == (c.muted ? 0.0 : 100.0); }));
        const QStringList syncLines = log.filter(QStringLiteral("[VIDEO] _syncPlayback shouldPlay="));
        // Between two setters a row can pass through another decision. The fourth row shows the
        // tab while the page is still active and then makes it inactive, so lines may appear
        // though the outcome is the same. Hence the log is checked for rows that change the
        // outcome, and there by its last line.
        if (before != play) {
            ASSERT_FALSE(syncLines.isEmpty());
            EXPECT_TRUE(syncLines.last().startsWith(
                QStringLiteral("[VIDEO] _syncPlayback shouldPlay=%1 active=%2 tabVisible=%3 (was ")
                    .arg(play ? "true" : "false", c.active ? "true" : "false", c.tabVisible ? "true" : "false")))
                << syncLines.last().toStdString();
        }
    }
    // A notification that does not change the decision logs nothing.
    log.clear();
    // Two toggles notify the page twice and leave mute where it was.
    controller.toggleMute();
    controller.toggleMute();
    EXPECT_TRUE(log.filter(QStringLiteral("_syncPlayback")).isEmpty());
}

TEST_F(VideoFeedPageStateTest, MuteReachesEveryLivePageAndATapToggles)
{
    if (clip.isEmpty())
        return missingPeer("ffmpeg");
    auto first = page(url("/tiktok/clip.mp4"), true);
    // Inactive, so it stands for a neighbour of the video on screen that must follow the sound all
    // the same.
    auto second = page(url("/tiktok/clip.mp4"), false);
    ASSERT_TRUE(drive([&] { return first->ready() && second->ready(); })) << log.join('\n').toStdString();
    controller.toggleMute();
    EXPECT_TRUE(drive([&] { return volumeOf(*first) == 100.0 && volumeOf(*second) == 100.0; }));
    controller.toggleMute();
    EXPECT_TRUE(drive([&] { return volumeOf(*first) == 0.0 && volumeOf(*second) == 0.0; }));

    ASSERT_TRUE(drive([&] { return first->engine()->isPlaying(); }));
    first->tap();
    EXPECT_TRUE(drive([&] { return !first->engine()->isPlaying(); }));
    first->tap();
    EXPECT_TRUE(drive([&] { return first->engine()->isPlaying(); }));

    // A page that goes takes its engine with it; the other keeps playing its part.
    QPointer<VideoEngine> engine = first->engine();
    // The QPointer turns null when the engine is destroyed, which may come a few steps after the
    // page is gone.
    first.reset();
    EXPECT_TRUE(drive([&] { return engine.isNull(); }, 20));
    // Two toggles had left the feed muted, so this third one brings 100. It also shows that the
    // controller can still notify after one of its pages has gone.
    controller.toggleMute();
    EXPECT_TRUE(drive([&] { return volumeOf(*second) == 100.0; }));
}

TEST_F(VideoFeedPageStateTest, APageThatGoesWhileOpeningLeavesNothingBehind)
{
    if (clip.isEmpty())
        return missingPeer("ffmpeg");
    auto state = page(url("/tiktok/clip.mp4"), true);
    // Waits for the engine to exist but not for ready(), so the reset below can fall into the
    // middle of the opening.
    ASSERT_TRUE(drive([&] { return state->engine() != nullptr; }));
    QPointer<VideoEngine> engine = state->engine();
    state.reset();
    EXPECT_TRUE(drive([&] { return engine.isNull(); }, 40));
    // A page that goes while opening is no failed video, so nothing is logged as one.
    EXPECT_TRUE(log.filter(QStringLiteral("_initPlayer FAILED")).isEmpty());
}
