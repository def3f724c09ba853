#include "core/network/http_download.h"

#include "core/utils/clock.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include <qcoro/qcoronetworkreply.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Shared by the signal handlers and the awaiting step, so a late signal never touches a finished frame.
struct Transfer {
    QIODevice* sink = nullptr;
    QString failure;
    bool statusChecked = false;
    bool requestSent = false;
    qint64 lastActivityMs = 0;
    qint64 written = 0;
    TimerHandle watchdog;
};

// Not from inside the reply's own signal, and not when the reply is failing on its own already (a status it
// counts as an error).
void abortSoon(QNetworkReply* reply)
{
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
                reply->abort();
        },
        Qt::QueuedConnection);
}

QString statusFailure(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return QStringLiteral("no HTTP status");
    const int code = status.toInt();
    return code >= 200 && code <= 299 ? QString() : QStringLiteral("HTTP status %1").arg(code);
}

bool writeAll(Transfer& transfer, const QByteArray& chunk)
{
    if (transfer.sink->write(chunk) != chunk.size()) {
        transfer.failure = QStringLiteral("cannot write: ") + transfer.sink->errorString();
        return false;
    }
    transfer.written += chunk.size();
    return true;
}

void flushToDisk(QFile& file)
{
    file.flush();
#ifdef Q_OS_WIN
    _commit(file.handle());
#else
    ::fsync(file.handle());
#endif
}

// Aborts the reply once the allowed silence has passed; re-arms itself while the transfer moves.
void armWatchdog(const std::shared_ptr<Transfer>& transfer, QNetworkReply* reply, HttpDownload::Limits limits)
{
    Clock& clock = Clock::instance();
    const qint64 limit = transfer->requestSent ? limits.receiveTimeoutMs : limits.connectTimeoutMs;
    const qint64 wait = std::max<qint64>(0, transfer->lastActivityMs + limit - clock.nowMs());
    std::weak_ptr<Transfer> weak = transfer;
    transfer->watchdog = clock.singleShot(wait, reply, [weak, reply, limits] {
        auto t = weak.lock();
        if (!t || reply->isFinished())
            return;
        const qint64 allowed = t->requestSent ? limits.receiveTimeoutMs : limits.connectTimeoutMs;
        if (Clock::instance().nowMs() - t->lastActivityMs < allowed) {
            armWatchdog(t, reply, limits);
            return;
        }
        t->failure = t->requestSent ? QStringLiteral("receive timeout") : QStringLiteral("connection timeout");
        reply->abort();
    });
}

} // namespace

QCoro::Task<qint64> HttpDownload::transfer(QNetworkAccessManager* client, QUrl url, QIODevice* sink, Limits limits)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->sink = sink;
    QNetworkReply* reply = client->get(QNetworkRequest(url));
    transfer->lastActivityMs = Clock::instance().nowMs();

    // Out of the connect phase; the receive limit may be shorter than what is left of the connect limit.
    auto markSent = [transfer, reply, limits] {
        if (transfer->requestSent)
            return;
        transfer->requestSent = true;
        transfer->lastActivityMs = Clock::instance().nowMs();
        transfer->watchdog.cancel();
        armWatchdog(transfer, reply, limits);
    };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, markSent);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, reply, markSent] {
        markSent();
        transfer->lastActivityMs = Clock::instance().nowMs();
        if (!transfer->failure.isEmpty())
            return;
        if (!transfer->statusChecked) {
            transfer->statusChecked = true;
            transfer->failure = statusFailure(reply);
            if (!transfer->failure.isEmpty()) {
                abortSoon(reply);
                return;
            }
        }
        if (!writeAll(*transfer, reply->readAll()))
            abortSoon(reply);
    });
    armWatchdog(transfer, reply, limits);

    co_await qCoro(reply).waitForFinished();
    transfer->watchdog.cancel();
    // Released later: this step may be resumed from inside one of the reply's signals.
    reply->deleteLater();

    if (transfer->failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        transfer->failure = reply->errorString();
    if (transfer->failure.isEmpty())
        transfer->failure = statusFailure(reply);
    if (transfer->failure.isEmpty())
        writeAll(*transfer, reply->readAll());
    if (!transfer->failure.isEmpty())
        throw DownloadError(transfer->failure);
    co_return transfer->written;
}

QCoro::Task<qint64> HttpDownload::toFile(QUrl url, QString path, Limits limits)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DownloadError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // A client of its own, released later rather than from inside one of its signals.
    auto* client = new QNetworkAccessManager;
    qint64 written = 0;
    QString failure;
    try {
        written = co_await transfer(client, url, &file, limits);
        flushToDisk(file);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    client->deleteLater();
    file.close();
    if (!failure.isEmpty()) {
        file.remove();
        throw DownloadError(failure);
    }
    co_return written;
}

QCoro::Task<QByteArray> HttpDownload::toBytes(QNetworkAccessManager* client, QUrl url, Limits limits)
{
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    co_await transfer(client, url, &buffer, limits);
    co_return body;
}
