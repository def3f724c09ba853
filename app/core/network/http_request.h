#pragma once

#include "core/network/transport_error.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;

// The body could not be written where the caller wanted it; not a transport failure.
class HttpSinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one HTTP exchange of the app. Every limit runs on the project clock and counts silence, so a slow but
// steady transfer never runs out: connecting until the first byte of the request is out, sending (optional)
// until the request is out, then receiving, where every piece of the answer starts the limit again.
// The status is checked before any byte reaches the sink: an answer outside 200..299 (200..399 when redirects are
// answers) writes nothing.
// Failures raise TransportError with the kind of failure, or HttpSinkError when the sink refuses a write.
class HttpRequest {
public:
    struct Limits {
        qint64 connectMs = 30'000;
        std::optional<qint64> sendMs; // none: sending has no limit of its own
        qint64 receiveMs = 30'000;
    };
    // Received bytes and the total, -1 when the server did not say.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // Bytes of the request body sent so far and its total, -1 when unknown.
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

    struct Call {
        QNetworkRequest request;
        enum class Verb { Get, Post } verb = Verb::Get;
        QByteArray body;                     // Post, unless multipart is given
        QHttpMultiPart* multipart = nullptr; // Post; taken over by the call
        Limits limits;
        QIODevice* sink = nullptr; // open for writing; receives the body of a good answer only
        Progress progress;
        UploadProgress uploadProgress;
        std::function<void()> sent; // the request is out and its answer awaited
        // A 3xx is the answer (its body reaches the sink, its "location" the result); Qt follows none of them.
        bool redirectIsAnswer = false;
    };

    struct Result {
        int status = 0;
        qint64 received = 0; // bytes written to the sink
        QByteArray location; // the answer's "location" header, empty when none
    };

    // client: the caller's, or null for a client of this call's own (made and released here).
    static QCoro::Task<Result> send(QNetworkAccessManager* client, Call call);

    // The kind of a failure that Qt reports (time-outs of the limits above are decided here, not by Qt).
    static TransportError::Kind kindOf(QNetworkReply::NetworkError error);
};
