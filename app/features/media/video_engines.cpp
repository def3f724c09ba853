/*
 * Passes engine creation and duration queries to the media module, loading it when needed, and
 * separately converts file URIs into the paths given to libmpv.
 */
#include "features/media/video_engines.h"

#include "features/media/media_module.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

QCoro::Task<std::unique_ptr<VideoEngine>> VideoEngines::create(QString file, QString url, bool loop, double volume,
                                                               MediaModuleLoader& loader)
{
    const QString source = file.isEmpty() ? url : QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    MediaModule* media = co_await loader.module();
    co_return media->createEngine(source, loop, std::clamp(volume, 0.0, 1.0));
}

QCoro::Task<qint64> VideoEngines::durationOf(QString path, MediaModuleLoader& loader)
{
    MediaModule* media = co_await loader.module();
    co_return co_await media->durationOf(std::move(path));
}

QString VideoEngines::libmpvSource(const QString& uri)
{
    if (!uri.startsWith(QLatin1String("file://")))
        return uri;
    const QUrl url(uri);
    if (!url.isValid() || !url.isLocalFile())
        return uri;
    const QString path = url.toLocalFile();
    // Accepts a drive path with or without a leading slash: /C:/a/b.mp4 is captured as C:/a/b.mp4
    // and ends up as \\?\C:\a\b.mp4.
    static const QRegularExpression windowsDrive(QStringLiteral("^/?([A-Za-z]:/.*)$"));
    const QRegularExpressionMatch drive = windowsDrive.match(path);
    if (drive.hasMatch()) {
        QString windows = drive.captured(1);
        windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return QStringLiteral("\\\\?\\") + windows;
    }
    if (path.isEmpty() || !url.host().isEmpty())
        return uri;
    return path;
}
