#include "update_download.h"

#include "core/utils/clock.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include <qcoro/qcoronetworkreply.h>

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

QCoro::Task<int> UpdateDownload::get(QUrl url, Timeouts timeouts, QIODevice* sink, Progress progress)
{
    // The reply finishes inside its own signal, where this frame resumes and ends: client and reply may only go
    // later, and every connection and timer hangs off `context`, which goes with the frame.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
    QNetworkReply* r = client->get(QNetworkRequest(url));
    QObject context;

    QString failure;
    // One timer at a time: it fires when the current limit may have run out and looks at the last activity, so
    // a long stream of small chunks does not create a timer per chunk.
    TimerHandle deadline;
    qint64 limitMs = timeouts.connectMs;
    QString limitName = QStringLiteral("connect timeout");
    qint64 lastActivityMs = Clock::instance().nowMs();
    std::function<void()> watch = [&] {
        const qint64 idleMs = Clock::instance().nowMs() - lastActivityMs;
        if (idleMs >= limitMs) {
            failure = QStringLiteral("%1 (%2 ms)").arg(limitName).arg(limitMs);
            QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        deadline = Clock::instance().singleShot(limitMs - idleMs, &context, watch);
    };
    auto drain = [&] {
        const QByteArray chunk = r->readAll();
        if (chunk.isEmpty() || !failure.isEmpty())
            return;
        if (sink->write(chunk) != chunk.size()) {
            failure = QStringLiteral("cannot write the download: %1").arg(sink->errorString());
            QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    };

    deadline = Clock::instance().singleShot(limitMs, &context, watch);
    QObject::connect(r, &QNetworkReply::requestSent, &context, [&] {
        limitMs = timeouts.receiveMs;
        limitName = QStringLiteral("receive timeout");
        lastActivityMs = Clock::instance().nowMs();
        deadline.cancel();
        deadline = Clock::instance().singleShot(limitMs, &context, watch);
    });
    QObject::connect(r, &QNetworkReply::readyRead, &context, [&] {
        lastActivityMs = Clock::instance().nowMs();
        drain();
    });
    if (progress)
        QObject::connect(r, &QNetworkReply::downloadProgress, &context, [&](qint64 received, qint64 total) {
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
