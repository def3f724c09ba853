#include "update_download.h"

#include "core/utils/clock.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include <qcoro/qcoronetworkreply.h>

QCoro::Task<int> UpdateDownload::get(QUrl url, Timeouts timeouts, QIODevice* sink, Progress progress)
{
    QNetworkAccessManager client;
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply> reply(client.get(request));
    QNetworkReply* r = reply.get();

    QString failure;
    TimerHandle deadline;
    auto armDeadline = [&](qint64 ms, const QString& what) {
        deadline.cancel();
        deadline = Clock::instance().singleShot(ms, r, [&failure, r, what] {
            failure = what;
            r->abort();
        });
    };
    auto drain = [&] {
        const QByteArray chunk = r->readAll();
        if (chunk.isEmpty() || !failure.isEmpty())
            return;
        if (sink->write(chunk) != chunk.size()) {
            failure = QStringLiteral("cannot write the download: %1").arg(sink->errorString());
            r->abort();
        }
    };

    armDeadline(timeouts.connectMs, QStringLiteral("connect timeout (%1 ms)").arg(timeouts.connectMs));
    QObject::connect(r, &QNetworkReply::requestSent, r, [&] {
        armDeadline(timeouts.receiveMs, QStringLiteral("receive timeout (%1 ms)").arg(timeouts.receiveMs));
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
        armDeadline(timeouts.receiveMs, QStringLiteral("receive timeout (%1 ms)").arg(timeouts.receiveMs));
        drain();
    });
    if (progress)
        QObject::connect(r, &QNetworkReply::downloadProgress, r, [&](qint64 received, qint64 total) {
            progress(received, total);
        });

    co_await r;
    deadline.cancel();
    if (failure.isEmpty() && r->error() == QNetworkReply::NoError)
        drain();

    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!failure.isEmpty())
        throw UpdateDownloadError(failure);
    if (r->error() != QNetworkReply::NoError)
        throw UpdateDownloadError(r->errorString());
    if (status < 200 || status > 299)
        throw UpdateDownloadError(QStringLiteral("HTTP status %1").arg(status));
    co_return status;
}
