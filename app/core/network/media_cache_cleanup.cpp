#include "core/network/media_cache_cleanup.h"

#include "core/network/disk_image_cache.h"
#include "core/network/video_cache_io.h"

#include <QGuiApplication>
#include <QPixmapCache>
#include <QQuickWindow>

#include <cmath>

void clearAllMediaCaches()
{
    QPixmapCache::clear();
    // The scene graph drops the textures that no item still shows.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quickWindow = qobject_cast<QQuickWindow*>(window))
            quickWindow->releaseResources();
    }
    clearDiskImageCache();
    clearVideoCache();
}

qint64 mediaCacheSize() { return imageCacheSize() + videoCacheSize(); }

QString formatCacheSize(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 KB");
    const double kilobytes = static_cast<double>(bytes) / 1024.0;
    if (kilobytes < 1024.0)
        return QString::number(static_cast<qint64>(std::round(kilobytes))) + QStringLiteral(" KB");
    const double megabytes = kilobytes / 1024.0;
    if (megabytes < 1024.0)
        return QString::number(megabytes, 'f', 1) + QStringLiteral(" MB");
    return QString::number(megabytes / 1024.0, 'f', 2) + QStringLiteral(" GB");
}
