#include "features/media/video_thumbnailer.h"

#include "features/media/mpv_player.h"
#include "features/media/player_wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

QString VideoThumbnailer::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("chat_thumbs"));
}

QCoro::Task<QString> VideoThumbnailer::make(QString videoPath, QString outputFolder)
{
    const QFileInfo video(videoPath);
    if (!video.isFile())
        throw std::runtime_error("no such video file");
    QTemporaryDir frames;
    if (!frames.isValid())
        throw std::runtime_error("no temporary folder for the frame");

    // libmpv's image output writes the first frame it shows, a little into the video to avoid a black lead-in.
    auto player = std::make_unique<MpvPlayer>(QList<QPair<QByteArray, QByteArray>>{
        {"vo", "image"},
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
    const PlayerWait::Outcome outcome = co_await wait.wait(kWaitMs, late);
    player.reset();
    if (!outcome.error.isEmpty())
        throw std::runtime_error(outcome.error.toStdString());

    const QStringList written = QDir(frames.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    QImage frame = written.isEmpty() ? QImage() : QImage(QDir(frames.path()).filePath(written.first()));
    if (frame.isNull())
        throw std::runtime_error("the video gave no frame");
    if (frame.width() > kMaxEdge || frame.height() > kMaxEdge)
        frame = frame.scaled(kMaxEdge, kMaxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // One name per video file and version, so a re-send reuses the picture and an edited file gets a new one.
    const QByteArray key = QFile::encodeName(video.absoluteFilePath()) + '|' +
                           QByteArray::number(video.lastModified().toMSecsSinceEpoch()) + '|' +
                           QByteArray::number(video.size());
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex()) +
                         QStringLiteral(".jpg");
    if (!QDir().mkpath(outputFolder))
        throw std::runtime_error("cannot create the thumbnail folder");
    const QString target = QDir(outputFolder).filePath(name);
    if (!frame.save(target, "JPEG", 85))
        throw std::runtime_error("cannot write the thumbnail");
    co_return target;
}
