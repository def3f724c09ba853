/*
 * Makes small media files by running ffmpeg on its synthetic lavfi sources, so no samples need to
 * be stored. The two clip makers describe a source and leave the run to encode(); makeAudioOnly()
 * runs ffmpeg itself, and makeTruncated() cuts an existing file. Each gives back the path it
 * wrote, or an empty string on failure, which callers have to check before using it.
 */
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace MediaFixtures {

bool ffmpegInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

namespace {

// An H.264 clip of a lavfi source.
QString encode(const QString& folder, const QString& name, const QString& source, bool streamable)
{
    const QString path = QDir(folder).filePath(name);
    // No video codec is named, so ffmpeg chooses one from the extension of `name`. With yuv420p
    // the colour planes have half the width and height, so H.264 encoding needs even dimensions.
    QStringList args = {QStringLiteral("-v"),
                        QStringLiteral("error"),
                        QStringLiteral("-y"),
                        QStringLiteral("-f"),
                        QStringLiteral("lavfi"),
                        QStringLiteral("-i"),
                        source,
                        QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p")};
    if (streamable)
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // waitForFinished() also returns false when ffmpeg could not be started, so a missing program
    // ends in the same empty result as a failed or overlong run.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !QFileInfo(path).isFile())
        return {};
    return path;
}

} // namespace

QString makeClip(const QString& folder, const QString& name, double seconds, int width, int height, bool streamable)
{
    // For 2 seconds at 320 by 240 this gives "testsrc=duration=2:size=320x240:rate=10", which is
    // 20 frames; the low rate keeps encoding short.
    return encode(folder, name,
                  QStringLiteral("testsrc=duration=%1:size=%2x%3:rate=10").arg(seconds).arg(width).arg(height),
                  streamable);
}

QString makeSolidClip(const QString& folder, const QString& name, double seconds, int width, int height,
                      const QString& colour)
{
    return encode(
        folder, name,
        QStringLiteral("color=c=%1:duration=%2:size=%3x%4:rate=10").arg(colour).arg(seconds).arg(width).arg(height),
        true);
}

QString makeAudioOnly(const QString& folder, const QString& name, double seconds)
{
    const QString path = QDir(folder).filePath(name);
    QProcess ffmpeg;
    // The sine source is the only input, so the file gets no video stream.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                            QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !QFileInfo(path).isFile())
        return {};
    return path;
}

QString makeTruncated(const QString& source, const QString& folder, const QString& name, qint64 bytes)
{
    QFile in(source);
    QFile out(QDir(folder).filePath(name));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    // read() stops at the end of the source, so a count beyond its size copies the whole file.
    // `out` is flushed and closed by its destructor before the caller gets the path.
    out.write(in.read(bytes));
    return out.fileName();
}

bool isMediaStackLibrary(const QString& fileName)
{
    // A closing dot or dash keeps a short name from matching longer ones: "libva." and "libva-"
    // accept libva.so.2 and libva-drm.so.2 but not libvalid.so. Entries without one, such as
    // "libgst", take in a whole family.
    static const QStringList prefixes = {
        QStringLiteral("libmedia."),      QStringLiteral("libmpv."),      QStringLiteral("libQt6Multimedia"),
        QStringLiteral("libavcodec."),    QStringLiteral("libavformat."), QStringLiteral("libavutil."),
        QStringLiteral("libavfilter."),   QStringLiteral("libavdevice."), QStringLiteral("libswscale."),
        QStringLiteral("libswresample."), QStringLiteral("libpostproc."), QStringLiteral("libpulse"),
        QStringLiteral("libasound."),     QStringLiteral("libva."),       QStringLiteral("libva-"),
        QStringLiteral("libvdpau."),      QStringLiteral("libgst"),       QStringLiteral("libplacebo."),
        QStringLiteral("libass.")};
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return fileName.startsWith(p); });
}

} // namespace MediaFixtures
