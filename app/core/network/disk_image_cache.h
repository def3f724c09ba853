#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QJSEngine;
class QQmlEngine;

// Remote pictures kept on disk in "img_cache" of the application-support folder, one file per URL named by the
// URL's MD5. Every picture of the views comes through the image provider of this cache.

// The cache folder (not created here).
QString imageCacheFolder();
// The entry's file when it exists and is not empty, else an empty text.
QString cachedFileOf(const QString& url);
// Makes sure the entry is present; never raises.
QCoro::Task<> prefetchImage(QString url);
// Deletes the folder with everything in it; the next operation creates it again. Never raises.
void clearDiskImageCache();
// The sum of the lengths of the files directly in the folder (partial files included); 0 when anything fails.
qint64 imageCacheSize();
// A new image source for url, served by the disk cache's provider. Every call gives a source of its own, so a
// view that asks again (a retry) loads again.
QUrl imageProviderFor(const QString& url);

// Downloads url into its entry through a partial file of its own and starts a trim of the folder. Gives the
// path that holds the bytes: the entry, or the partial file when it could not replace the entry (the caller
// then deletes it after use). Throws DownloadError for a failed download, an empty body or a body that is
// no picture; nothing is left in the folder then.
QCoro::Task<QString> downloadImageEntry(QString url);

// The views' access to the cache. Its first use in an engine installs the image provider there.
class DiskImageCache : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr const char* kProviderId = "diskcache";

    static DiskImageCache* instance();
    static DiskImageCache* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // Adds the provider to the engine unless it has one.
    static void installProvider(QQmlEngine* engine);

    Q_INVOKABLE QUrl imageProviderFor(const QString& url) const { return ::imageProviderFor(url); }

private:
    DiskImageCache() = default;
};
