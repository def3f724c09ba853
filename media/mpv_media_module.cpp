#include "mpv_media_module.h"

#include "mpv_engine.h"
#include "mpv_player.h"
#include "qt_voice_recorder.h"

#include "features/media/player_wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <malloc.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr quint64 kDurationId = 1;

} // namespace

extern "C" Q_DECL_EXPORT MediaModule* marlowfen_media_module()
{
    static MpvMediaModule module;
    return &module;
}

MpvMediaModule::MpvMediaModule()
{
    // Each player runs a dozen threads, and glibc gives new threads arenas of their own up to eight per core; what
    // a player freed stays in those arenas, so swiping through clips grew the process by about 13 MB a clip. Four
    // arenas, trimmed after each player ends (MpvCore), hold that to a few MB over 30 clips without slowing playback.
    mallopt(M_ARENA_MAX, kMallocArenas);
}

QCoro::Task<qint64> MpvMediaModule::durationOf(QString path)
{
    auto player = std::make_unique<MpvPlayer>(
        MpvOptions{{"vo", "null"}, {"ao", "null"}, {"pause", "yes"}, {"cache-on-disk", "no"}, {"terminal", "no"}});
    if (!player->isValid())
        throw std::runtime_error(("[VideoEngine] player: " + player->lastError()).toStdString());

    PlayerWait wait;
    QObject::connect(player.get(), &MpvPlayer::propertyDouble, &wait, [&wait](quint64 id, double seconds) {
        if (id == kDurationId && seconds > 0)
            wait.finish({static_cast<qint64>(seconds * 1000.0), {}});
    });
    // A file libmpv cannot read never reports a duration: zero, without sitting out the whole wait.
    QObject::connect(player.get(), &MpvPlayer::endFile, &wait, [&wait](bool failed, const QString&) {
        if (failed)
            wait.finish({});
    });
    player->observeDouble("duration", kDurationId);
    if (!player->command({"loadfile", MpvPlayer::sourceOfFile(path), "replace"}))
        throw std::runtime_error(("[VideoEngine] loadfile: " + player->lastError()).toStdString());

    const PlayerWait::Outcome none;
    const PlayerWait::Outcome outcome = co_await wait.wait(kDurationWaitMs, none);
    co_return outcome.value;
}

QCoro::Task<QString> MpvMediaModule::makeThumbnail(QString videoPath, QString outputFolder, int maxEdge)
{
    const QFileInfo video(videoPath);
    if (!video.isFile())
        throw std::runtime_error("no such video file");
    QTemporaryDir frames;
    if (!frames.isValid())
        throw std::runtime_error("no temporary folder for the frame");

    // libmpv's image output writes the first frame it shows, a little into the video to avoid a black lead-in.
    auto player = std::make_unique<MpvPlayer>(MpvOptions{{"vo", "image"},
                                                         {"vo-image-format", "jpg"},
                                                         {"vo-image-outdir", QFile::encodeName(frames.path())},
                                                         {"frames", "1"},
                                                         {"start", "10%"},
                                                         {"ao", "null"},
                                                         {"audio", "no"},
                                                         {"cache-on-disk", "no"},
                                                         {"terminal", "no"}});
    if (!player->isValid())
        throw std::runtime_error(player->lastError().toStdString());

    PlayerWait wait;
    QObject::connect(player.get(), &MpvPlayer::endFile, &wait, [&wait](bool failed, const QString& reason) {
        wait.finish({0, failed ? reason : QString()});
    });
    if (!player->command({"loadfile", MpvPlayer::sourceOfFile(videoPath), "replace"}))
        throw std::runtime_error(player->lastError().toStdString());
    const PlayerWait::Outcome late{0, QStringLiteral("no frame in time")};
    const PlayerWait::Outcome outcome = co_await wait.wait(kFrameWaitMs, late);
    player.reset();
    if (!outcome.error.isEmpty())
        throw std::runtime_error(outcome.error.toStdString());

    const QStringList written = QDir(frames.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    QImage frame = written.isEmpty() ? QImage() : QImage(QDir(frames.path()).filePath(written.first()));
    if (frame.isNull())
        throw std::runtime_error("the video gave no frame");
    if (frame.width() > maxEdge || frame.height() > maxEdge)
        frame = frame.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // One name per video file and version, so a re-send reuses the picture and an edited file gets a new one.
    const QByteArray key = QFile::encodeName(video.absoluteFilePath()) + '|' +
                           QByteArray::number(video.lastModified().toMSecsSinceEpoch()) + '|' +
                           QByteArray::number(video.size());
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex()) + QStringLiteral(".jpg");
    if (!QDir().mkpath(outputFolder))
        throw std::runtime_error("cannot create the thumbnail folder");
    const QString target = QDir(outputFolder).filePath(name);
    if (!frame.save(target, "JPEG", 85))
        throw std::runtime_error("cannot write the thumbnail");
    co_return target;
}

std::unique_ptr<VideoEngine> MpvMediaModule::createEngine(QString source, bool loop, double volume)
{
    return std::make_unique<MpvEngine>(std::move(source), loop, volume);
}

std::unique_ptr<VoiceRecorder> MpvMediaModule::createRecorder() { return std::make_unique<QtVoiceRecorder>(); }

QString MpvMediaModule::voiceClipFormat() { return QtVoiceRecorder::clipFormat(); }
