/*
 * Keeps downloaded pictures as files and builds the image sources through which views load them. A
 * download goes to a partial file, is checked for content and a picture format, and only then
 * takes the entry's name, so readers do not meet half-written entries. Loads and prefetches share
 * downloadImageEntry, and both must delete a returned ".part" path after use. The QML singleton
 * adds the provider that answers these sources to its engine.
 */
#include "core/network/disk_image_cache.h"

#include "core/network/body_address.h"
#include "core/network/cache_folder.h"
#include "core/network/disk_image_provider.h"
#include "core/network/http_download.h"
#include "core/utils/app_folders.h"

#include <QAtomicInteger>
#include <QFile>
#include <QImageReader>
#include <QQmlEngine>

namespace {

// A picture above the limit is refused: a body may name any file on the server.
constexpr HttpDownload::Limits kImageDownloadLimits{15'000, 60'000, BodyAddress::kMaxPictureBytes};

} // namespace

QString imageCacheFolder() { return AppFolders::applicationSupport() + QStringLiteral("/img_cache"); }

QString cachedFileOf(const QString& url)
{
    return CacheFolder::presentFile(imageCacheFolder() + QLatin1Char('/') + CacheFolder::keyOf(url));
}

QCoro::Task<QString> downloadImageEntry(QString url)
{
    const QString dir = imageCacheFolder();
    CacheFolder::ensure(dir);
    const QString key = CacheFolder::keyOf(url);
    // Two loads of the same URL may overlap; separate partial files keep them from writing into
    // each other, and the later rename wins.
    const QString partial = CacheFolder::uniquePartialFile(dir, key);
    const qint64 length = co_await HttpDownload::toFile(QUrl(url), partial, kImageDownloadLimits);
    if (length <= 0) {
        QFile::remove(partial);
        throw DownloadError(QStringLiteral("empty image bytes: ") + url);
    }
    // An error page or a broken answer must not become an entry that every later load trips over.
    if (!QImageReader(partial).canRead()) {
        QFile::remove(partial);
        throw DownloadError(QStringLiteral("not an image: ") + url);
    }
    const QString entry = dir + QLatin1Char('/') + key;
    // The bytes are good even when the rename fails, so the caller still gets them, under the
    // partial name.
    if (!CacheFolder::replace(partial, entry))
        co_return partial;
    CacheFolder::startTrim(dir);
    co_return entry;
}

QCoro::Task<> prefetchImage(QString url)
{
    if (url.isEmpty() || !cachedFileOf(url).isEmpty())
        co_return;
    try {
        const QString path = co_await downloadImageEntry(url);
        // An entry's name is 32 hexadecimal digits without a dot, so this ending can only mean a
        // partial file. Nobody reads it after a prefetch.
        if (path.endsWith(QStringLiteral(".part")))
            QFile::remove(path);
    } catch (...) {
        // A prefetch only warms the cache; the view downloads again when it needs the picture.
    }
}

void clearDiskImageCache() { CacheFolder::remove(imageCacheFolder()); }

qint64 imageCacheSize() { return CacheFolder::sizeOf(imageCacheFolder()); }

QUrl imageProviderFor(const QString& url)
{
    // Only uniqueness matters, so relaxed ordering is enough. The number makes each source differ
    // for the same url, so Qt's picture cache, which goes by source, does not answer a retry.
    static QAtomicInteger<quint64> serial;
    QUrl source;
    source.setScheme(QStringLiteral("image"));
    source.setHost(QString::fromLatin1(DiskImageCache::kProviderId));
    source.setPath(QLatin1Char('/') + QString::number(serial.fetchAndAddRelaxed(1)) + QLatin1Char('/') +
                   DiskImageProvider::encodeId(url));
    return source;
}

DiskImageCache* DiskImageCache::instance()
{
    static DiskImageCache* cache = new DiskImageCache;
    return cache;
}

DiskImageCache* DiskImageCache::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    installProvider(qmlEngine);
    auto* cache = instance();
    // The one object serves every engine and is never deleted; without this, an engine could take
    // ownership of it and destroy it.
    QJSEngine::setObjectOwnership(cache, QJSEngine::CppOwnership);
    return cache;
}

void DiskImageCache::installProvider(QQmlEngine* engine)
{
    const QString id = QString::fromLatin1(kProviderId);
    // The engine owns the provider it is given.
    if (engine && !engine->imageProvider(id))
        engine->addImageProvider(id, new DiskImageProvider);
}
