#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <stdexcept>

#include <qcoro/qcorotask.h>

// Why a download failed, in words for the console.
class DownloadError : public std::runtime_error {
public:
    explicit DownloadError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

class QIODevice;
class QNetworkAccessManager;

// GETs over HttpRequest: `connectTimeoutMs` until the request is out, then `receiveTimeoutMs` of silence between
// two pieces of the answer. A status outside 200 to 299, a transport failure or a time-out throws TransportError;
// a failed write throws HttpSinkError; nothing of a refused answer is written.
class HttpDownload {
public:
    struct Limits {
        qint64 connectTimeoutMs = 0;
        qint64 receiveTimeoutMs = 0;
        // Above this many bytes the download fails (HttpSinkError) and nothing is kept; 0: no limit.
        qint64 maxBytes = 0;
    };

    // Streams the body into path (created or emptied), never holding it whole in memory, and flushes it to disk;
    // gives the number of bytes. Makes its own HTTP client and closes it at the end. On failure the file is
    // deleted.
    static QCoro::Task<qint64> toFile(QUrl url, QString path, Limits limits);

    // The body of a small answer, fetched with the caller's client.
    static QCoro::Task<QByteArray> toBytes(QNetworkAccessManager* client, QUrl url, Limits limits);

private:
    static QCoro::Task<qint64> transfer(QNetworkAccessManager* client, QUrl url, QIODevice* sink, Limits limits);
};
