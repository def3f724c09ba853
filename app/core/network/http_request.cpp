#include "core/network/http_request.h"

#include "core/utils/clock.h"

#include <QHttpMultiPart>
#include <QIODevice>
#include <QNetworkAccessManager>

#include <memory>

#include <qcoro/qcoronetworkreply.h>

namespace {

using Kind = TransportError::Kind;

struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (object)
            object->deleteLater();
    }
};

// Watches one reply: the phase it is in, the last sign of life, whether the answer may reach the sink. Lives in
// the awaiting frame; every connection and timer hangs off `context`, so nothing fires after the frame is gone.
class Exchange {
public:
    Exchange(QNetworkReply* reply, const HttpRequest::Call& call)
        : m_reply(reply)
        , m_call(call)
        , m_lastActivityMs(Clock::instance().nowMs())
    {
        arm();
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_context, [this](qint64 sent, qint64 total) {
            if (sent <= 0)
                return;
            // Qt may report the last pieces after the answer began; the caller still hears of them.
            if (m_call.uploadProgress)
                m_call.uploadProgress(sent, total);
            if (m_phase == Phase::Receiving)
                return;
            const bool starting = m_phase == Phase::Connecting;
            m_phase = Phase::Sending;
            touch(starting);
        });
        QObject::connect(reply, &QNetworkReply::requestSent, &m_context, [this] {
            receiving();
            if (m_call.sent)
                m_call.sent();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [this] { receiving(); });
        QObject::connect(reply, &QNetworkReply::readyRead, &m_context, [this] {
            receiving();
            drain();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_context, [this](qint64 received, qint64 total) {
            receiving();
            if (m_statusOk && m_call.progress)
                m_call.progress(received, total);
        });
    }
    ~Exchange() { m_timer.cancel(); }

    // After the reply has finished: the outcome, with the rest of the body written.
    HttpRequest::Result finish()
    {
        m_timer.cancel();
        if (m_timedOut)
            throw TransportError(*m_timedOut, QStringLiteral("nothing for %1 ms").arg(limit().value_or(0)));
        if (!m_sinkFailure.isEmpty())
            throw HttpSinkError(m_sinkFailure.toStdString());
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && !isGood(status.toInt()))
            throw TransportError(Kind::BadResponse, QStringLiteral("status %1").arg(status.toInt()), status.toInt());
        if (m_reply->error() != QNetworkReply::NoError)
            throw TransportError(HttpRequest::kindOf(m_reply->error()), m_reply->errorString());
        m_statusOk = true;
        drain();
        if (!m_sinkFailure.isEmpty())
            throw HttpSinkError(m_sinkFailure.toStdString());
        return {status.toInt(), m_written, m_reply->rawHeader("location")};
    }

private:
    enum class Phase { Connecting, Sending, Receiving };

    bool isGood(int status) const { return status >= 200 && status <= (m_call.redirectIsAnswer ? 399 : 299); }

    std::optional<qint64> limit() const
    {
        switch (m_phase) {
        case Phase::Connecting:
            return m_call.limits.connectMs;
        case Phase::Sending:
            return m_call.limits.sendMs;
        case Phase::Receiving:
            break;
        }
        return m_call.limits.receiveMs;
    }

    Kind timeoutKind() const
    {
        switch (m_phase) {
        case Phase::Connecting:
            return Kind::ConnectionTimeout;
        case Phase::Sending:
            return Kind::SendTimeout;
        case Phase::Receiving:
            break;
        }
        return Kind::ReceiveTimeout;
    }

    void receiving()
    {
        const bool starting = m_phase != Phase::Receiving;
        m_phase = Phase::Receiving;
        touch(starting);
    }

    // A sign of life; a new phase has a new limit, so its timer is set anew.
    void touch(bool newPhase)
    {
        m_lastActivityMs = Clock::instance().nowMs();
        if (newPhase)
            arm();
    }

    // One timer at a time: when it fires it looks at the last sign of life, so a stream of small pieces does not
    // make a timer per piece.
    void arm()
    {
        m_timer.cancel();
        const std::optional<qint64> allowed = limit();
        if (!allowed)
            return;
        const qint64 wait = std::max<qint64>(0, m_lastActivityMs + *allowed - Clock::instance().nowMs());
        m_timer = Clock::instance().singleShot(wait, &m_context, [this] {
            const std::optional<qint64> now = limit();
            if (m_reply->isFinished() || m_timedOut || !now)
                return;
            if (Clock::instance().nowMs() - m_lastActivityMs < *now) {
                arm();
                return;
            }
            m_timedOut = timeoutKind();
            m_reply->abort();
        });
    }

    // Moves what has arrived into the sink, once the status says it is the answer asked for.
    void drain()
    {
        if (!m_sinkFailure.isEmpty() || m_statusRefused)
            return;
        if (!m_statusOk) {
            const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid() && !isGood(status.toInt())) {
                m_statusRefused = true;
                abortSoon();
                return;
            }
            m_statusOk = true;
        }
        const QByteArray chunk = m_reply->readAll();
        if (chunk.isEmpty() || !m_call.sink)
            return;
        if (m_call.sink->write(chunk) != chunk.size()) {
            m_sinkFailure = QStringLiteral("cannot write the answer: ") + m_call.sink->errorString();
            abortSoon();
            return;
        }
        m_written += chunk.size();
    }

    // Not from inside the reply's own signal, and not when the reply is failing on its own already (a status Qt
    // counts as an error): Qt must not report a second error.
    void abortSoon()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [reply = m_reply] {
                if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
                    reply->abort();
            },
            Qt::QueuedConnection);
    }

    QObject m_context;
    QNetworkReply* m_reply;
    const HttpRequest::Call& m_call;
    Phase m_phase = Phase::Connecting;
    qint64 m_lastActivityMs;
    TimerHandle m_timer;
    std::optional<Kind> m_timedOut;
    bool m_statusOk = false;
    bool m_statusRefused = false;
    QString m_sinkFailure;
    qint64 m_written = 0;
};

} // namespace

TransportError::Kind HttpRequest::kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return Kind::ConnectionError;
    case QNetworkReply::OperationCanceledError:
        return Kind::Cancel;
    default:
        return Kind::Unknown;
    }
}

QCoro::Task<HttpRequest::Result> HttpRequest::send(QNetworkAccessManager* client, Call call)
{
    // The reply finishes inside its own signal, where this frame resumes and ends: an own client and the reply
    // may only go later.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> own;
    if (!client) {
        own.reset(new QNetworkAccessManager);
        client = own.get();
    }
    if (call.redirectIsAnswer)
        call.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (call.verb == Call::Verb::Get) {
        reply = client->get(call.request);
    } else if (call.multipart) {
        reply = client->post(call.request, call.multipart);
        call.multipart->setParent(reply);
    } else {
        reply = client->post(call.request, call.body);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> owned(reply);
    Exchange exchange(reply, call);
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    co_return exchange.finish();
}
