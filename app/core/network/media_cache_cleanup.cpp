/*
 * Empties and measures the image and video caches without blocking the UI thread on file work.
 * Both coroutines read the folder paths first, on the calling thread, and pass copies to a worker
 * that touches only the files. In-memory pictures are dropped before the worker starts.
 * mediaCacheSize, by contrast, does its measuring on the thread that calls it.
 */
#include "core/network/media_cache_cleanup.h"

#include "core/network/cache_folder.h"
#include "core/network/disk_image_cache.h"
#include "core/network/video_cache_io.h"

#include <QGuiApplication>
#include <QPixmapCache>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include <qcoro/qcorofuture.h>

QCoro::Task<> clearAllMediaCaches() { co_await removeAllMediaCaches(); }

QCoro::Task<bool> removeAllMediaCaches()
{
    QPixmapCache::clear();
    // The scene graph drops the textures that no item still shows.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quickWindow = qobject_cast<QQuickWindow*>(window))
            quickWindow->releaseResources();
    }
    // The folders are found here: their paths are the UI thread's settings.
    const QString images = imageCacheFolder();
    const QString videos = videoCacheFolder();
    // Kept in a local: GCC 12 may destroy a temporary of an awaited expression twice.
    QFuture<bool> removal = QtConcurrent::run([images, videos] {
        const bool imagesGone = CacheFolder::remove(images);
        // Removed in a statement of its own, not behind a short-circuiting &&, so a failure with
        // the images does not leave the videos in place.
        const bool videosGone = CacheFolder::remove(videos);
        return imagesGone && videosGone;
    });
    co_return co_await removal;
}

qint64 mediaCacheSize() { return imageCacheSize() + videoCacheSize(); }

QCoro::Task<qint64> measureMediaCaches()
{
    const QString images = imageCacheFolder();
    const QString videos = videoCacheFolder();
    QFuture<qint64> sizes =
        QtConcurrent::run([images, videos] { return CacheFolder::sizeOf(images) + CacheFolder::sizeOf(videos); });
    co_return co_await sizes;
}

QString formatCacheSize(qint64 bytes)
{
    // Zero and negative sizes share one text, so the steps below deal with positive numbers only.
    if (bytes <= 0)
        return QStringLiteral("0 KB");
    const double kilobytes = static_cast<double>(bytes) / 1024.0;
    // The unit is chosen before rounding: 1536 bytes are 1.5 and show as "2 KB", 500 bytes show as
    // "0 KB", and one byte less than a mebibyte shows as "1024 KB".
    if (kilobytes < 1024.0)
        return QString::number(static_cast<qint64>(std::round(kilobytes))) + QStringLiteral(" KB");
    const double megabytes = kilobytes / 1024.0;
    if (megabytes < 1024.0)
        return QString::number(megabytes, 'f', 1) + QStringLiteral(" MB");
    return QString::number(megabytes / 1024.0, 'f', 2) + QStringLiteral(" GB");
}
