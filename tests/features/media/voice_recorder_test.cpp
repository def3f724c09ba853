#include "features/media/media_module.h"
#include "features/media/media_module_loader.h"

#include "support/media_fixtures.h"
#include "support/pulse_audio_server.h"
#include "support/real_peers.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kDataDir = QStringLiteral(MARLOWFEN_BIN_DIR "/data");

// GStreamer lists the audio inputs once, when Qt Multimedia first starts it: the audio server runs from the
// program's start, before any test of this program touches Qt Multimedia.
class AudioServerEnvironment : public ::testing::Environment {
public:
    static PulseAudioServer& server()
    {
        static PulseAudioServer pulse;
        return pulse;
    }
    void SetUp() override
    {
        if (PulseAudioServer::isInstalled())
            server().start();
    }
    void TearDown() override { server().stop(); }
};
[[maybe_unused]] const auto* const kAudioServer = ::testing::AddGlobalTestEnvironment(new AudioServerEnvironment);

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAll());
}

} // namespace

// Real time passes here on purpose: the clip is as long as the audio that reached it.
TEST(VoiceClipRecordTest, AClipFromTheDefaultInputIsAacLcInM4aAsLongAsTheRecording)
{
    if (!PulseAudioServer::isInstalled())
        return missingPeer("pulseaudio");
    if (!MediaFixtures::ffmpegInstalled())
        return missingPeer("ffmpeg");
    ASSERT_TRUE(AudioServerEnvironment::server().isRunning()) << AudioServerEnvironment::server().why().toStdString();

    MediaModuleLoader loader(kDataDir);
    const std::optional<MediaModule*> media = runTask(loader.module(), 30000);
    ASSERT_TRUE(media.has_value());
    std::unique_ptr<VoiceRecorder> recorder = (*media)->createRecorder();
    EXPECT_EQ(runTask(recorder->hasPermission()), std::optional<bool>(true));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice_1.m4a"));
    ASSERT_TRUE(runVoidTask(recorder->start(path), 20000));
    QElapsedTimer recorded;
    recorded.start();
    waitUntil([] { return false; }, 2000);
    ASSERT_TRUE(runVoidTask(recorder->stop(), 20000));
    const double seconds = static_cast<double>(recorded.elapsed()) / 1000.0;

    const QJsonObject probe =
        QJsonDocument::fromJson(
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
                 QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path})
                .toUtf8())
            .object();
    const QJsonObject format = probe.value(QStringLiteral("format")).toObject();
    const QJsonObject audio = probe.value(QStringLiteral("streams")).toArray().first().toObject();
    EXPECT_TRUE(format.value(QStringLiteral("format_name")).toString().contains(QLatin1String("m4a")))
        << QJsonDocument(probe).toJson().toStdString();
    EXPECT_EQ(probe.value(QStringLiteral("streams")).toArray().size(), 1);
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), "aac");
    EXPECT_EQ(audio.value(QStringLiteral("profile")).toString(), "LC");
    EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), "44100");
    EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
    const double length = format.value(QStringLiteral("duration")).toString().toDouble();
    // The page takes the clip's length from the moment start() returns: the clip holds that much, give or take
    // the input's buffering.
    EXPECT_NEAR(length, seconds, 0.4);

    // The tone came through: far above the silence of an input that gave nothing.
    const QString levels = run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-i"), path, QStringLiteral("-af"), QStringLiteral("volumedetect"),
                                QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const QRegularExpressionMatch mean =
        QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+) dB")).match(levels);
    ASSERT_TRUE(mean.hasMatch()) << levels.toStdString();
    EXPECT_GT(mean.captured(1).toDouble(), -40.0) << levels.toStdString();
}
