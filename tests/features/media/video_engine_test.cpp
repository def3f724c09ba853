#include "features/media/video_engines.h"

#include "core/debug_log/log_file.h"
#include "support/fake_clock.h"
#include "support/media_fixtures.h"
#include "support/qml_harness.h"
#include "support/real_peers.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the event loop for about `realMs` of real time, letting libmpv's events in; moves no fake time.
void pump(int realMs)
{
    QDeadlineTimer until(realMs);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

class VideoEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setLogDir(dir.filePath(QStringLiteral("log")));
    }
    void TearDown() override { setLogDir({}); }

    std::unique_ptr<VideoEngine> create(const QString& file, const QString& url = {}, bool loop = false,
                                        double volume = 1.0)
    {
        auto engine = runTask(VideoEngines::create(file, url, loop, volume), 30000);
        return engine ? std::move(*engine) : nullptr;
    }

    // Drives initialize() on the fake clock: each 50 ms step of the load wait gets a little real time for libmpv.
    // `midway` runs before the step `midwayStep` (0: before libmpv had any time, while the player is being made).
    std::shared_ptr<StartedTask> initialize(VideoEngine& engine, const std::function<void()>& midway = {},
                                            int midwayStep = 3)
    {
        auto started = startTask(engine.initialize());
        for (int step = 0; step < 60 && !started->done; ++step) {
            if (step == midwayStep && midway)
                midway();
            pump(40);
            clock.advance(50);
        }
        QCoreApplication::processEvents();
        return started;
    }

    // The "[VIDEO#n] " messages of the log, with the engine number.
    QList<QPair<int, QString>> trail()
    {
        flushLog();
        QFile file(QDir(logDir()).filePath(QStringLiteral("app.log")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        static const QRegularExpression line(QStringLiteral("\\[VIDEO#(\\d+)\\] (.*)$"));
        QList<QPair<int, QString>> out;
        for (const QString& text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const auto m = line.match(text);
            if (m.hasMatch())
                out.append({m.captured(1).toInt(), m.captured(2)});
        }
        return out;
    }
    QStringList messages(const QString& startingWith = {})
    {
        QStringList out;
        for (const auto& [number, message] : trail()) {
            if (message.startsWith(startingWith))
                out << message;
        }
        return out;
    }

    FakeClock clock;
    QTemporaryDir dir;
};

// Offset of the first top-level atom of that type in an MP4 file; -1 when there is none.
qint64 atomOffset(const QByteArray& mp4, const QByteArray& type)
{
    qint64 at = 0;
    while (at + 8 <= mp4.size()) {
        const quint32 size = qFromBigEndian<quint32>(mp4.constData() + at);
        if (mp4.mid(at + 4, 4) == type)
            return at;
        if (size < 8)
            return -1;
        at += size;
    }
    return -1;
}

} // namespace

TEST(VideoSourceTest, LibmpvSourceOfAUri)
{
    const struct {
        const char* uri;
        const char* source;
    } cases[] = {
        {"file:///home/m/clips/a b.mp4", "/home/m/clips/a b.mp4"},
        {"file:///tmp/%23%25%E4%B8%AD.mp4", "/tmp/#%中.mp4"},
        {"file:///C:/Users/m/v.mp4", "\\\\?\\C:\\Users\\m\\v.mp4"},
        {"http://127.0.0.1:8080/v/a.mp4?x=1", "http://127.0.0.1:8080/v/a.mp4?x=1"},
        {"/plain/path.mp4", "/plain/path.mp4"},
        {"file://server/share/v.mp4", "file://server/share/v.mp4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoEngines::libmpvSource(QString::fromUtf8(c.uri)), QString::fromUtf8(c.source)) << c.uri;
}

TEST_F(VideoEngineTest, OpensWhatLibmpvCanPlayAndFailsWhatItCannot)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    const QString clips = dir.filePath(QStringLiteral("clips #%中 x"));
    QDir().mkpath(clips);
    const QString portrait = MediaFixtures::makeClip(clips, QStringLiteral("portrait 中.mp4"), 2.0, 270, 480, true);
    ASSERT_FALSE(portrait.isEmpty());
    QFile garbage(QDir(clips).filePath(QStringLiteral("notes.mp4")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is a text file and no video at all\n");
    garbage.close();
    QFile clipFile(portrait);
    ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
    const QByteArray clipBytes = clipFile.readAll();

    StandinServer server;
    server.on(QStringLiteral("/v/clip.mp4"),
              [&](const StandinRequest& r) { return StandinReply::ranged(r, clipBytes, "video/mp4"); });
    server.on(QStringLiteral("/v/stall.mp4"),
              [&](const StandinRequest& r) { return StandinReply::ranged(r, clipBytes, "video/mp4", 0); });

    enum class Outcome { Opens, OpenError, Aborted, AbortedUnmade };
    const struct {
        const char* name;
        QString file;
        QString url;
        Outcome outcome;
    } cases[] = {
        {"local clip", portrait, {}, Outcome::Opens},
        {"text named .mp4", garbage.fileName(), {}, Outcome::OpenError},
        {"missing file", QDir(clips).filePath(QStringLiteral("gone.mp4")), {}, Outcome::OpenError},
        {"network clip", {}, server.filesUrl(QStringLiteral("/v/clip.mp4")), Outcome::Opens},
        {"404", {}, server.filesUrl(QStringLiteral("/v/none.mp4")), Outcome::OpenError},
        {"dispose during the wait", {}, server.filesUrl(QStringLiteral("/v/stall.mp4")), Outcome::Aborted},
        {"dispose while the player is made", portrait, {}, Outcome::AbortedUnmade},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLogDir(dir.filePath(QString::fromLatin1(c.name)));
        auto engine = create(c.file, c.url);
        ASSERT_NE(engine, nullptr);
        const bool unmade = c.outcome == Outcome::AbortedUnmade;
        const auto started = initialize(
            *engine,
            [&] {
                if (c.outcome == Outcome::Aborted || unmade)
                    engine->dispose();
            },
            unmade ? 0 : 3);
        ASSERT_TRUE(started->done);
        const QStringList lines = messages();
        EXPECT_TRUE(lines.value(0).startsWith(QStringLiteral("open begin src="))) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.filter(QStringLiteral("general open")).isEmpty());
        EXPECT_TRUE(lines.filter(QStringLiteral("fallback")).isEmpty());
        switch (c.outcome) {
        case Outcome::Opens:
            EXPECT_FALSE(started->error);
            EXPECT_TRUE(engine->initialized());
            EXPECT_DOUBLE_EQ(engine->aspectRatio(), 0.5625);
            EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^media loaded \\+\\d+ms$"))).size(), 1)
                << lines.join('\n').toStdString();
            EXPECT_EQ(lines.filter(QStringLiteral("afterOpen pos=")).size(), 1);
            break;
        case Outcome::OpenError:
            ASSERT_TRUE(started->error);
            try {
                std::rethrow_exception(started->error);
            } catch (const MediaOpenException& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("媒体打开失败: "))) << e.what();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not an open error: " << e.what();
            }
            EXPECT_FALSE(engine->initialized());
            EXPECT_TRUE(lines.filter(QStringLiteral("media load wait timed out")).isEmpty());
            EXPECT_FALSE(lines.filter(QStringLiteral("stream.ERROR: ")).isEmpty());
            break;
        case Outcome::Aborted:
        case Outcome::AbortedUnmade:
            EXPECT_FALSE(started->error);
            EXPECT_FALSE(engine->initialized());
            EXPECT_EQ(lines.last(), QStringLiteral("initialize aborted: already disposed"));
            // The player made after the dispose never reached the engine.
            if (unmade) {
                EXPECT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
            }
            break;
        }
        engine->dispose();
        engine->dispose();
        engine->play();
    }
}

// The server sends the index and holds the pictures: the load wait runs out, play() meets a stall that the heal
// forces three times 700 ms apart and then leaves alone; bytes that arrive reset the count.
TEST_F(VideoEngineTest, HealForcesPlayThreeTimesOnAStallAndAgainAfterProgress)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("held.mp4"), 4.0, 270, 480, true);
    ASSERT_FALSE(clip.isEmpty());
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qint64 mdat = atomOffset(bytes, "mdat");
    ASSERT_GT(mdat, 0);
    StandinServer server;
    server.on(QStringLiteral("/v/held.mp4"),
              [&](const StandinRequest& r) { return StandinReply::ranged(r, bytes, "video/mp4", mdat + 16); });

    auto engine = create({}, server.filesUrl(QStringLiteral("/v/held.mp4")));
    ASSERT_NE(engine, nullptr);
    const auto started = initialize(*engine);
    ASSERT_TRUE(started->done);
    ASSERT_FALSE(started->error);
    ASSERT_TRUE(engine->initialized());
    EXPECT_EQ(messages(QStringLiteral("media load wait timed out (2500ms)")).size(), 1);

    engine->play();
    EXPECT_EQ(messages(QStringLiteral("play() called (playing=false pos=0ms)")).size(), 1);
    const QStringList expected = {
        QStringLiteral("heal#1(afterPlay): pos 未推进(0ms) -> force pause=no"),
        QStringLiteral("heal#2(afterHealPlay): pos 未推进(0ms) -> force pause=no"),
        QStringLiteral("heal#3(afterHealPlay): pos 未推进(0ms) -> force pause=no"),
    };
    for (int i = 0; i < 3; ++i) {
        pump(100);
        clock.advance(699);
        EXPECT_EQ(messages(QStringLiteral("heal#")).size(), i);
        clock.advance(1);
        EXPECT_EQ(messages(QStringLiteral("heal#")), expected.mid(0, i + 1));
    }
    pump(100);
    clock.advance(10000);
    EXPECT_EQ(messages(QStringLiteral("heal#")).size(), 3);
    EXPECT_EQ(messages(QStringLiteral("watchdog@")).size(), 3);
    // Another play() finds the count at three: no heal.
    engine->play();
    clock.advance(5000);
    EXPECT_EQ(messages(QStringLiteral("heal#")).size(), 3);

    // A part of the pictures arrives: the position moves, then stalls again.
    server.sendMore((bytes.size() - mdat) * 2 / 3);
    ASSERT_TRUE(waitUntil([&] { return !messages(QStringLiteral("position 开始推进: ")).isEmpty(); }, 15000))
        << messages().join('\n').toStdString();
    pump(1500);
    engine->play();
    pump(100);
    clock.advance(700);
    EXPECT_EQ(messages(QStringLiteral("heal#1(afterPlay)")).size(), 2) << messages().join('\n').toStdString();

    // pause() cancels the heal that the forced play asked for.
    engine->pause();
    clock.advance(5000);
    EXPECT_EQ(messages(QStringLiteral("heal#")).size(), 4);
    EXPECT_EQ(messages(QStringLiteral("pause() called (pos=")).size(), 1);
    engine->dispose();
}

TEST_F(VideoEngineTest, VolumeLoopAndTrailLinesReachLibmpv)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    // A source longer than 48 characters shows as "..." and its last 48.
    const QString folder = dir.filePath(QStringLiteral("a-rather-long-folder-name-for-the-trail"));
    QDir().mkpath(folder);
    const QString clip = MediaFixtures::makeClip(folder, QStringLiteral("portrait-clip.mp4"), 1.0, 270, 480);
    ASSERT_FALSE(clip.isEmpty());

    auto engine = create(clip, {}, true, 2.0);
    ASSERT_NE(engine, nullptr);
    const auto started = initialize(*engine);
    ASSERT_TRUE(started->done && !started->error);
    EXPECT_EQ(engine->playerProperty(QStringLiteral("volume")).toDouble(), 100.0);
    EXPECT_EQ(engine->playerProperty(QStringLiteral("loop-file")), QStringLiteral("inf"));
    EXPECT_EQ(engine->playerProperty(QStringLiteral("loop-playlist")), QStringLiteral("no"));
    EXPECT_EQ(engine->playerProperty(QStringLiteral("cache-on-disk")), QStringLiteral("no"));
    EXPECT_EQ(engine->playerProperty(QStringLiteral("vd-lavc-threads")).toInt(), 4);
    const struct {
        double set;
        double libmpv;
    } volumes[] = {{-1.0, 0.0}, {0.25, 25.0}, {1.7, 100.0}};
    for (const auto& v : volumes) {
        engine->setVolume(v.set);
        EXPECT_TRUE(waitUntil([&] { return engine->playerProperty(QStringLiteral("volume")).toDouble() == v.libmpv; }))
            << v.set;
    }

    // libmpv tells the display size after the decoded one; on a loaded machine it comes after the open.
    waitUntil(
        [&] { return messages().contains(QStringLiteral("stream.videoParams w=270 h=480 dw=270 dh=480 rotate=0")); });
    const QStringList lines = messages();
    const QString source = QUrl::fromLocalFile(clip).path();
    EXPECT_EQ(lines.value(0), QStringLiteral("open begin src=...") + source.right(48));
    EXPECT_EQ(lines.value(1), QStringLiteral("open via mpv loadfile (temp-free)"));
    EXPECT_TRUE(lines.contains(QStringLiteral("stream.videoParams w=270 h=480 dw=270 dh=480 rotate=0")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("stream.duration=1000ms")));
    const QRegularExpression afterOpen(QStringLiteral(
        "^afterOpen pos=0ms dur=1000ms playing=false paused=true completed=false buffering=(true|false) cache=-?\\d+ms "
        "videoTrack=auto audioTrack=auto tracks\\(v/a=1/0\\) size=270x480$"));
    EXPECT_EQ(lines.filter(afterOpen).size(), 1) << lines.join('\n').toStdString();
    const qsizetype done = lines.indexOf(QRegularExpression(QStringLiteral("^open done \\+\\d+ms$")));
    EXPECT_GT(done, lines.indexOf(QRegularExpression(QStringLiteral("^media loaded \\+\\d+ms$"))));

    // Played to its end without looping it would complete; looping, it runs on and the position lines follow.
    engine->play();
    EXPECT_TRUE(waitUntil([&] { return !messages(QStringLiteral("position 开始推进: ")).isEmpty(); }));
    EXPECT_EQ(messages(QStringLiteral("afterPlay pos=")).size(), 1);
    EXPECT_EQ(messages(QStringLiteral("tick pos=")).size(), 1);
    EXPECT_TRUE(engine->isPlaying());
    engine->dispose();
}

// A renderer whose frames the test hands over: libmpv's order of events without libmpv's timing.
struct ScriptedFrames {
    std::function<void()> frameReady;
    QRgb colour = qRgb(0, 0, 0); // black until a frame exists
    bool frameIsNew = false;
    int renders = 0;
};

class ScriptedRenderer final : public VideoFrameRenderer {
public:
    explicit ScriptedRenderer(ScriptedFrames& frames)
        : m_frames(frames)
    {
    }
    bool hasNewFrame() override { return m_frames.frameIsNew; }
    unsigned int renderOpenGL(QSize) override { return 0; }
    bool renderSoftware(QImage& target) override
    {
        ++m_frames.renders;
        m_frames.frameIsNew = false;
        target.fill(QColor::fromRgb(m_frames.colour));
        return true;
    }

private:
    ScriptedFrames& m_frames;
};

class ScriptedEngine final : public VideoEngine {
public:
    explicit ScriptedEngine(ScriptedFrames& frames)
        : m_frames(frames)
    {
    }
    QCoro::Task<> initialize() override { co_return; }
    void play() override {}
    void pause() override {}
    void togglePlay() override {}
    void setVolume(double) override {}
    void dispose() override {}
    bool isPlaying() const override { return false; }
    bool initialized() const override { return true; }
    double aspectRatio() const override { return 1.0; }
    QString playerProperty(const QString&) const override { return {}; }
    std::unique_ptr<VideoFrameRenderer> createFrameRenderer(VideoFrameRenderer::Api api,
                                                            std::function<void()> frameReady) override
    {
        if (api != VideoFrameRenderer::Api::Software)
            return nullptr;
        m_frames.frameReady = std::move(frameReady);
        return std::make_unique<ScriptedRenderer>(m_frames);
    }

private:
    ScriptedFrames& m_frames;
};

// A frame announced after the surface's first paint is drawn, also when libmpv no longer calls it new by the time
// the surface paints (libmpv hands an undrawn frame over as its current one after about 200 ms).
TEST(VideoSurfaceTest, AnAnnouncedFrameIsDrawnEvenWhenNoLongerNew)
{
    for (const bool stillNew : {true, false}) {
        ScriptedFrames frames;
        ScriptedEngine engine(frames);
        QmlHarness harness(QSize(200, 200));
        QQuickItem* surface =
            harness.loadQml("import QtQuick\nimport Marlowfen\nVideoSurface { width: 200; height: 200 }",
                            {{QStringLiteral("engine"), QVariant::fromValue<QObject*>(&engine)}});
        ASSERT_NE(surface, nullptr);
        // The first paint has nothing to show yet.
        ASSERT_TRUE(waitUntil([&] { return frames.renders > 0 && frames.frameReady; }));
        EXPECT_EQ(harness.grab().pixel(100, 100) & 0xFFFFFF, 0u);
        const int before = frames.renders;

        frames.colour = qRgb(200, 40, 40);
        frames.frameIsNew = true;
        frames.frameReady();
        frames.frameIsNew = stillNew;
        EXPECT_TRUE(waitUntil([&] { return (harness.grab().pixel(100, 100) & 0xFFFFFF) == 0xC82828u; }, 5000))
            << "still new: " << stillNew;
        EXPECT_GT(frames.renders, before);
        // Nothing announced, nothing new: the surface keeps its frame and does not draw again.
        const int drawn = frames.renders;
        surface->update();
        harness.grab();
        EXPECT_EQ(frames.renders, drawn);
    }
}

// Offscreen (software scene graph): the paused first frame of a portrait clip, fitted and centred between black bars.
TEST_F(VideoEngineTest, SurfaceShowsTheFrameFittedOnBlack)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("portrait.mp4"), 2.0, 270, 480);
    ASSERT_FALSE(clip.isEmpty());
    auto engine = create(clip);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(initialize(*engine)->done);

    QmlHarness harness(QSize(400, 400));
    QQuickItem* surface = harness.loadQml("import QtQuick\nimport Marlowfen\nVideoSurface { objectName: \"surface\" }",
                                          {{QStringLiteral("engine"), QVariant::fromValue<QObject*>(engine.get())}});
    ASSERT_NE(surface, nullptr);
    surface->setSize(QSizeF(400, 400));
    QImage shot;
    // libmpv decodes on its own threads: on a machine busy with other tests the first frame can take long.
    const bool shown = waitUntil(
        [&] {
            shot = harness.grab();
            const QRgb middle = shot.pixel(200, 100);
            return qRed(middle) + qGreen(middle) + qBlue(middle) > 100;
        },
        60'000);
    harness.grabTo(QStringLiteral("video_surface_portrait"));
    ASSERT_TRUE(shown) << messages().join(QLatin1Char('\n')).toStdString();
    // 270x480 fitted into 400x400 is 225 wide: black from the edges to about 87 and from about 313.
    for (const int x : {2, 80, 320, 397})
        EXPECT_EQ(shot.pixel(x, 200) & 0xFFFFFF, 0u) << x;
    for (const int x : {95, 200, 305})
        EXPECT_GT(qRed(shot.pixel(x, 320)) + qGreen(shot.pixel(x, 320)) + qBlue(shot.pixel(x, 320)), 100) << x;

    // A disposed engine leaves the surface black, and nothing breaks.
    engine->dispose();
    EXPECT_TRUE(waitUntil([&] { return (harness.grab().pixel(200, 100) & 0xFFFFFF) == 0; }));
}

// Every cycle's threads end: libmpv's own, the release worker and the render context's.
TEST_F(VideoEngineTest, CreateInitializeDisposeCyclesLeaveNoThreadBehind)
{
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("short.mp4"), 1.0, 160, 120);
    ASSERT_FALSE(clip.isEmpty());
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const auto cycle = [&] {
        auto engine = create(clip);
        ASSERT_NE(engine, nullptr);
        const auto started = initialize(*engine);
        ASSERT_TRUE(started->done && !started->error);
        ASSERT_TRUE(engine->initialized());
        engine->dispose();
    };
    cycle(); // the first one loads the module and libraries that keep threads for the run
    pump(300);
    const qsizetype start = threads();
    for (int i = 0; i < 50; ++i)
        cycle();
    EXPECT_TRUE(waitUntil([&] { return threads() <= start; }, 20000))
        << threads() << " threads, " << start << " before";
}
