#include "features/media/video_engines.h"

#include "core/debug_log/log_file.h"
#include "support/fake_clock.h"
#include "support/media_fixtures.h"
#include "support/real_peers.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QDeadlineTimer>
#include <QDir>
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
    std::shared_ptr<StartedTask> initialize(VideoEngine& engine, const std::function<void()>& midway = {})
    {
        auto started = startTask(engine.initialize());
        for (int step = 0; step < 60 && !started->done; ++step) {
            pump(40);
            if (step == 2 && midway)
                midway();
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

    enum class Outcome { Opens, OpenError, Aborted };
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLogDir(dir.filePath(QString::fromLatin1(c.name)));
        auto engine = create(c.file, c.url);
        ASSERT_NE(engine, nullptr);
        const auto started = initialize(*engine, [&] {
            if (c.outcome == Outcome::Aborted)
                engine->dispose();
        });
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
            EXPECT_FALSE(started->error);
            EXPECT_FALSE(engine->initialized());
            EXPECT_EQ(lines.last(), QStringLiteral("initialize aborted: already disposed"));
            break;
        }
        engine->dispose();
        engine->dispose();
        engine->play();
    }
}
