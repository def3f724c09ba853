/*
 * Loads one picture per request and hands it to the Qt Quick response. A worker thread first looks
 * for a cached entry and decodes it; failing that, the UI thread downloads and another worker
 * decodes the result. Each path ends in finish, which reports once and releases the load.
 * ImageLoad and its response share no data: the outcome crosses threads as a queued signal, so
 * either may end first.
 */
#include "core/network/disk_image_provider.h"

#include "core/network/disk_image_cache.h"
#include "core/utils/async.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

namespace {

// Carries the outcome to the response, on the response's own thread. When the response is gone (the view was
// destroyed meanwhile) the queued delivery is dropped with it.
class ImageLoad : public QObject {
    Q_OBJECT

public:
    ImageLoad(QString url, QSize requestedSize)
        : m_url(std::move(url))
        , m_requestedSize(requestedSize)
    {
    }

    // Runs on a worker thread.
    void run();

signals:
    void done(const QImage& image, const QString& error);

private:
    void downloadOnUiThread();
    QCoro::Task<> download();
    // Decodes on a worker thread, then reports; removeAfter deletes the file once read.
    void decodeLater(const QString& path, bool removeAfter);
    void decodeAndReport(const QString& path, bool removeAfter);
    void finish(const QImage& image, const QString& error);

    const QString m_url;
    const QSize m_requestedSize;
};

class DiskImageResponse : public QQuickImageResponse {
    Q_OBJECT

public:
    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void deliver(const QImage& image, const QString& error)
    {
        // Both fields are set before finished is emitted, because Qt Quick reads the error and the
        // texture in answer to that signal.
        m_image = image;
        m_error = error;
        emit finished();
    }

private:
    QImage m_image;
    QString m_error;
};

// Unreadable means the file could not be opened or read, so fetching it again may help;
// Undecodable means its bytes gave no picture.
enum class Decoded { Ok, Unreadable, Undecodable };

// The size to decode at: the requested box (one side alone keeps the proportions), never larger than the image.
QSize decodeSize(QSize natural, QSize requested)
{
    // An invalid size tells decodeFile to decode at full size, as when neither side is requested
    // or the format does not tell its size.
    if (natural.isEmpty() || (requested.width() <= 0 && requested.height() <= 0))
        return {};
    // For a 4000x3000 picture and a requested width of 800 alone, the height becomes 3000 * 800 /
    // 4000 = 600.
    QSize bounds(requested.width() > 0 ? requested.width() : natural.width() * requested.height() / natural.height(),
                 requested.height() > 0 ? requested.height() : natural.height() * requested.width() / natural.width());
    const QSize scaled = natural.scaled(bounds.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    // A 300x200 picture asked for at width 600 would scale to 600x400; as 600 is not below 300, it
    // is decoded at its own size.
    return scaled.width() < natural.width() ? scaled : QSize();
}

Decoded decodeFile(const QString& path, QSize requestedSize, QImage* image)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Decoded::Unreadable;
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // The reader's size and scaled size refer to the stored picture, before its orientation is
    // applied, while the request means the picture as shown. Stored at 4000x3000 with a quarter
    // turn, it shows as 3000x4000; a requested width of 600 gives 600x800, which is turned back to
    // 800x600 for the reader.
    const bool quarterTurn = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize raw = reader.size();
    const QSize shown = quarterTurn ? raw.transposed() : raw;
    const QSize target = decodeSize(shown, requestedSize);
    if (target.isValid())
        reader.setScaledSize(quarterTurn ? target.transposed() : target);
    if (!reader.read(image)) {
        if (reader.error() == QImageReader::DeviceError)
            return Decoded::Unreadable;
        return Decoded::Undecodable;
    }
    return Decoded::Ok;
}

// Checks the cache first; finish may release this object, so nothing may follow it here.
void ImageLoad::run()
{
    const QString entry = cachedFileOf(m_url);
    if (entry.isEmpty()) {
        downloadOnUiThread();
        return;
    }
    QImage image;
    switch (decodeFile(entry, m_requestedSize, &image)) {
    case Decoded::Ok:
        finish(image, {});
        return;
    case Decoded::Unreadable:
        // A file that cannot be read is fetched again.
        QFile::remove(entry);
        downloadOnUiThread();
        return;
    // Reported at once instead of downloaded again, so a picture that never decodes costs one
    // attempt per request.
    case Decoded::Undecodable:
        QFile::remove(entry);
        finish({}, QStringLiteral("cannot decode the cached picture of ") + m_url);
        return;
    }
}

void ImageLoad::downloadOnUiThread()
{
    // Queued to the application object, whose thread is the UI thread. Capturing this is sound
    // because the load is released only in finish, which has not run yet.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { spawn(download(), QStringLiteral("[Image] load")); },
        Qt::QueuedConnection);
}

QCoro::Task<> ImageLoad::download()
{
    QString path;
    try {
        path = co_await downloadImageEntry(m_url);
    } catch (const std::exception& e) {
        // The load must finish on failure too; otherwise the response would wait forever and the
        // load would leak.
        finish({}, QString::fromUtf8(e.what()));
        co_return;
    }
    // A partial path means the entry could not be replaced, so this load is the file's only user
    // and deletes it.
    decodeLater(path, path.endsWith(QStringLiteral(".part")));
}

void ImageLoad::decodeLater(const QString& path, bool removeAfter)
{
    QThreadPool::globalInstance()->start([this, path, removeAfter] { decodeAndReport(path, removeAfter); });
}

void ImageLoad::decodeAndReport(const QString& path, bool removeAfter)
{
    QImage image;
    const Decoded result = decodeFile(path, m_requestedSize, &image);
    // decodeFile has closed the file by now, which Windows needs before deleting. An entry that
    // failed goes as well, so that the next request downloads it.
    if (removeAfter || result != Decoded::Ok)
        QFile::remove(path);
    if (result == Decoded::Ok)
        finish(image, {});
    else
        finish({}, QStringLiteral("cannot decode the picture of ") + m_url);
}

// Called once per load, possibly on a worker. deleteLater acts on the UI thread and may do so
// before this call returns to its caller, so no member may be used afterwards.
void ImageLoad::finish(const QImage& image, const QString& error)
{
    emit done(image, error);
    deleteLater();
}

} // namespace

QQuickImageResponse* DiskImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new DiskImageResponse;
    auto* load = new ImageLoad(decodeId(id), requestedSize);
    // The load lives on the UI thread, where downloads run and where it is released.
    load->moveToThread(QCoreApplication::instance()->thread());
    // Connected before the work starts, so a fast result is not missed. The queued delivery runs
    // on the response's thread, after this method has returned the response to Qt.
    QObject::connect(load, &ImageLoad::done, response, &DiskImageResponse::deliver, Qt::QueuedConnection);
    QThreadPool::globalInstance()->start([load] { load->run(); });
    return response;
}

QString DiskImageProvider::encodeId(const QString& url)
{
    // The URL-safe alphabet has no "/", "?" or "#", so the text stays a single path segment of the
    // source.
    return QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString DiskImageProvider::decodeId(const QString& id)
{
    // The id arrives as serial and encoded URL, such as "7/aHR0"; only the part after the last "/"
    // is decoded.
    const QString encoded = id.section(QLatin1Char('/'), -1);
    return QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1(), QByteArray::Base64UrlEncoding));
}

#include "disk_image_provider.moc"
