#include "core/network/http_download.h"

#include "core/network/http_request.h"
#include "core/utils/disk_sync.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <exception>

QCoro::Task<qint64> HttpDownload::transfer(QNetworkAccessManager* client, QUrl url, QIODevice* sink, Limits limits)
{
    HttpRequest::Call call;
    call.request = QNetworkRequest(url);
    call.limits = {limits.connectTimeoutMs, std::nullopt, limits.receiveTimeoutMs};
    call.sink = sink;
    const HttpRequest::Result result = co_await HttpRequest::send(client, std::move(call));
    co_return result.received;
}

QCoro::Task<qint64> HttpDownload::toFile(QUrl url, QString path, Limits limits)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DownloadError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    qint64 written = 0;
    std::exception_ptr failure;
    try {
        written = co_await transfer(nullptr, url, &file, limits);
        syncToDisk(file);
    } catch (...) {
        failure = std::current_exception();
    }
    file.close();
    if (failure) {
        file.remove();
        std::rethrow_exception(failure);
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
