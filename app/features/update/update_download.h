#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QIODevice;

// A download that did not deliver the whole body: no connection, a time-out, a status outside 200 to 299, a
// connection cut short or a failed write.
class UpdateDownloadError : public std::runtime_error {
public:
    explicit UpdateDownloadError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// One GET with a client of its own, its body streamed into a device. Both time-outs run on the project clock:
// the connect time-out until the request has been sent, the receive time-out over the longest pause between data.
class UpdateDownload {
public:
    struct Timeouts {
        qint64 connectMs;
        qint64 receiveMs;
    };
    // Received bytes and the total, -1 when the server did not say.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // Gives the HTTP status; throws UpdateDownloadError.
    static QCoro::Task<int> get(QUrl url, Timeouts timeouts, QIODevice* sink, Progress progress = {});
};
