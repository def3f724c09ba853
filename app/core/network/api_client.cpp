#include "core/network/api_client.h"

#include "core/config/app_config.h"
#include "core/network/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/network/transport_error.h"
#include "core/storage/app_prefs.h"
#include "core/text_encoding/text_encoding.h"
#include "core/utils/clock.h"
#include "core/utils/tv_json.h"
#include "core/utils/lenient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstring>

#include <qcoro/qcoronetworkreply.h>

namespace {

using Kind = TransportError::Kind;

// Times one exchange: connecting, then (with a send limit) sending, then receiving, where every sign of the answer
// restarts the receive limit. A limit that runs out aborts the reply and records why.
class ExchangeWatch {
public:
    ExchangeWatch(ApiClient* client, QNetworkReply* reply, qint64 connectMs, std::optional<qint64> sendMs,
                  qint64 receiveMs)
        : m_reply(reply)
        , m_sendMs(sendMs)
        , m_receiveMs(receiveMs)
    {
        arm(connectMs, Kind::ConnectionTimeout);
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_context, [this](qint64 sent, qint64) {
            if (m_phase == Phase::Connecting && sent > 0) {
                m_phase = Phase::Sending;
                if (m_sendMs)
                    arm(*m_sendMs, Kind::SendTimeout);
                else
                    m_timer.cancel();
            }
        });
        QObject::connect(reply, &QNetworkReply::requestSent, &m_context, [this, client] {
            if (m_phase != Phase::Receiving)
                startReceiving();
            emit client->requestSent();
        });
        const auto answerMoved = [this] { startReceiving(); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, answerMoved);
        QObject::connect(reply, &QNetworkReply::readyRead, &m_context, answerMoved);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_context, answerMoved);
    }
    ~ExchangeWatch() { m_timer.cancel(); }

    std::optional<Kind> abortedFor() const { return m_abortedFor; }

private:
    enum class Phase { Connecting, Sending, Receiving };

    void startReceiving()
    {
        m_phase = Phase::Receiving;
        arm(m_receiveMs, Kind::ReceiveTimeout);
    }

    void arm(qint64 ms, Kind kind)
    {
        m_timer.cancel();
        m_timer = Clock::instance().singleShot(ms, &m_context, [this, kind] {
            if (m_abortedFor || m_reply->isFinished())
                return;
            m_abortedFor = kind;
            m_reply->abort();
        });
    }

    QObject m_context; // ends every connection and timer of the watch with it
    QNetworkReply* m_reply;
    std::optional<qint64> m_sendMs;
    qint64 m_receiveMs;
    Phase m_phase = Phase::Connecting;
    TimerHandle m_timer;
    std::optional<Kind> m_abortedFor;
};

Kind kindOf(QNetworkReply::NetworkError error)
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

QString timeoutDetail(Kind kind, qint64 ms)
{
    return QStringLiteral("no %1 within %2 ms")
        .arg(kind == Kind::ConnectionTimeout ? QStringLiteral("connection")
                                             : kind == Kind::SendTimeout ? QStringLiteral("send")
                                                                         : QStringLiteral("answer"))
        .arg(ms);
}

} // namespace

ApiClient::ApiClient()
    : m_network(new QNetworkAccessManager(this))
{
}

ApiClient& ApiClient::instance()
{
    static auto* client = new ApiClient;
    return *client;
}

QString ApiClient::baseUrl() const { return AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()); }

QString ApiClient::decodeLenient(const QByteArray& bytes) { return decodeUtf8Lenient(bytes); }

QString ApiClient::encodeQueryComponent(const QString& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
            || (b != 0 && std::strchr("-_.!~*'()", b) != nullptr)) {
            out += QLatin1Char(char(b));
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return out;
}

nlohmann::ordered_json ApiClient::decodeResponse(const QString& text)
{
    try {
        return nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::ordered_json::exception&) {
        // Malformed, or JSON this parser cannot hold (a number beyond the double range).
        return TvJson::decode(text);
    }
}

void ApiClient::checkMemberText(const QString& text)
{
    if (TvJson::isUnsafeMemberText(text))
        throw ApiException(AppStrings::tvJsonReservedText());
}

QCoro::Task<QByteArray> ApiClient::exchange(QNetworkRequest request, Verb verb, QByteArray body, Limits limits)
{
    QNetworkReply* reply = verb == Verb::Get ? m_network->get(request) : m_network->post(request, body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
    ExchangeWatch watch(this, reply, limits.connectMs, limits.sendMs, limits.receiveMs);
    if (!reply->isFinished())
        co_await reply;

    if (const auto aborted = watch.abortedFor()) {
        const qint64 ms = *aborted == Kind::ConnectionTimeout ? limits.connectMs
            : *aborted == Kind::SendTimeout                   ? limits.sendMs.value_or(0)
                                                              : limits.receiveMs;
        throw TransportError(*aborted, timeoutDetail(*aborted, ms));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw TransportError(Kind::BadResponse, QStringLiteral("status %1").arg(status.toInt()), status.toInt());
    if (reply->error() != QNetworkReply::NoError)
        throw TransportError(kindOf(reply->error()), reply->errorString());
    co_return reply->readAll();
}

QCoro::Task<nlohmann::ordered_json> ApiClient::postForm(QString path, nlohmann::ordered_json form)
{
    QString encoded;
    if (form.is_object()) {
        for (const auto& [key, value] : form.items()) {
            if (!encoded.isEmpty())
                encoded += QLatin1Char('&');
            encoded += encodeQueryComponent(QString::fromStdString(key));
            if (!value.is_null())
                encoded += QLatin1Char('=') + encodeQueryComponent(textFrom(value));
        }
    }
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QByteArray bytes;
    try {
        bytes = co_await exchange(request, Verb::PostBody, encoded.toLatin1(), Limits{});
    } catch (const TransportError& e) {
        throw ApiException(AppStrings::networkFail(e.kindName()), std::make_shared<TransportError>(e));
    }
    const QString text = decodeLenient(bytes);
    if (text.isEmpty())
        throw ApiException(AppStrings::emptyResponse());
    nlohmann::ordered_json decoded;
    try {
        decoded = decodeResponse(text);
    } catch (const nlohmann::ordered_json::exception& e) {
        throw ApiException(AppStrings::parseFailed(), std::make_shared<std::runtime_error>(e.what()));
    }
    co_return decoded.is_object() ? std::move(decoded) : nlohmann::ordered_json::object();
}

QCoro::Task<QString> ApiClient::getText(QString url, GetOptions options)
{
    QString target = url;
    if (!options.query.isEmpty()) {
        target += QLatin1Char('?');
        for (qsizetype i = 0; i < options.query.size(); ++i) {
            if (i > 0)
                target += QLatin1Char('&');
            target += encodeQueryComponent(options.query[i].first) + QLatin1Char('=')
                + encodeQueryComponent(options.query[i].second);
        }
    }
    Limits limits;
    if (options.timeoutMs) {
        limits.sendMs = *options.timeoutMs;
        limits.receiveMs = *options.timeoutMs;
    }
    QByteArray bytes;
    try {
        bytes = co_await exchange(QNetworkRequest(QUrl::fromEncoded(target.toUtf8())), Verb::Get, {}, limits);
    } catch (const TransportError& e) {
        throw ApiException(AppStrings::getFail(e.kindName()), std::make_shared<TransportError>(e));
    }
    co_return decodeLenient(bytes);
}

QCoro::Task<QString> ApiClient::postJsonRaw(QString url, nlohmann::ordered_json body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const std::string json = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    QByteArray bytes;
    try {
        bytes = co_await exchange(request, Verb::PostBody, QByteArray::fromStdString(json), Limits{});
    } catch (const TransportError& e) {
        throw ApiException(AppStrings::jsonPostFail(e.kindName()), std::make_shared<TransportError>(e));
    }
    co_return decodeLenient(bytes);
}
