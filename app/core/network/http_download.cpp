/*
 * Streams the answer to a GET into a device: transfer turns the caller's limits into an
 * HttpRequest call and gives back the number of bytes written. toFile puts CappedSink in front of
 * its file, so that an oversized body shows up as a failed write, while toBytes collects the body
 * in memory. The sink is passed as a bare pointer and must live until transfer has ended; both
 * callers keep it in their coroutine frame for that long.
 */
#include "core/network/http_download.h"

#include "core/network/http_request.h"
#include "core/utils/disk_sync.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <exception>

namespace {

// Passes writes to the file until the limit; a write beyond it fails, which ends the download.
class CappedSink : public QIODevice {
public:
    CappedSink(QIODevice* target, qint64 maxBytes)
        : m_target(target)
        , m_maxBytes(maxBytes)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        // Checked before writing, so a piece that would cross the limit is refused whole: with a
        // limit of 10 and 8 bytes written, 2 more pass but 3 more fail.
        if (m_maxBytes > 0 && m_total + length > m_maxBytes) {
            setErrorString(QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes));
            return -1;
        }
        const qint64 written = m_target->write(data, length);
        // A short count goes back to the caller as it is; HttpRequest compares it with the size of
        // the piece and ends the exchange with this error text.
        if (written != length)
            setErrorString(m_target->errorString());
        else
            m_total += written;
        return written;
    }

private:
    QIODevice* m_target;
    qint64 m_maxBytes;
    qint64 m_total = 0;
};

} // namespace

QCoro::Task<qint64> HttpDownload::transfer(QNetworkAccessManager* client, QUrl url, QIODevice* sink, Limits limits)
{
    HttpRequest::Call call;
    call.request = QNetworkRequest(url);
    // No limit for sending, as this GET has no body to send.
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
    // Holds the error back until the file is closed and deleted, so the caller never sees the
    // failure while a partial file is still there.
    std::exception_ptr failure;
    try {
        CappedSink sink(&file, limits.maxBytes);
        written = co_await transfer(nullptr, url, &sink, limits);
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
