/*
 * Sends the app's HTTP requests and turns the answers into text or JSON. postForm(), getText() and
 * postJsonRaw() each build a call and await exchange(), which collects the answer's bytes and
 * emits requestSent() through the call's sent hook. A TransportError is rethrown as an
 * ApiException with a readable message and the original as its cause. Only postForm() insists on a
 * non-empty answer and parses it; the other two return the decoded text as it is.
 */
#include "core/network/api_client.h"

#include "core/config/app_config.h"
#include "core/network/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/network/http_request.h"
#include "core/network/transport_error.h"
#include "core/storage/app_prefs.h"
#include "core/text_encoding/text_encoding.h"
#include "core/utils/tv_json.h"
#include "core/utils/lenient.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <cstring>

namespace {

// A POST of bytes with the client's limits.
HttpRequest::Call postCall(const QUrl& url, const QByteArray& contentType, QByteArray body)
{
    HttpRequest::Call call;
    call.request = QNetworkRequest(url);
    call.request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    call.verb = HttpRequest::Call::Verb::Post;
    call.body = std::move(body);
    // The middle limit stays unset for posts; getText() is the one that can fill it.
    call.limits = {ApiClient::kConnectTimeoutMs, std::nullopt, ApiClient::kReceiveTimeoutMs};
    return call;
}

// The failure as the member reads it in a message: the words the app has for it, else its kind's word. The
// transport error stays the cause, with its kind for logs and callers.
QString shownKind(const TransportError& e)
{
    if (e.kind() == TransportError::Kind::ConnectionError)
        return AppStrings::connectFailed();
    return e.kindName();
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
    // Room for the worst case, in which every byte becomes three characters.
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // char may be signed, and a byte from 0x80 up would then give a negative index into kHex.
        const auto b = static_cast<unsigned char>(ch);
        // strchr() also finds the closing zero of its list, so byte 0 is ruled out first and gets
        // escaped as %00.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            (b != 0 && std::strchr("-_.!~*'()", b) != nullptr)) {
            out += QLatin1Char(char(b));
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            // Byte 0xC3 has the high half 12 and the low half 3, giving %C3; "é" is C3 A9 in UTF-8
            // and becomes %C3%A9.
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

// Signals a refused text by throwing; none of the sending methods here calls it, so the caller has
// to, before sending.
void ApiClient::checkMemberText(const QString& text)
{
    if (TvJson::isUnsafeMemberText(text))
        throw ApiException(AppStrings::tvJsonReservedText());
}

QCoro::Task<QByteArray> ApiClient::exchange(HttpRequest::Call call)
{
    QBuffer answer;
    answer.open(QIODevice::WriteOnly);
    // The buffer lives in the coroutine frame, so this pointer stays valid until the send has
    // finished.
    call.sink = &answer;
    call.sent = [this] { emit requestSent(); };
    co_await HttpRequest::send(m_network, std::move(call));
    co_return answer.data();
}

QCoro::Task<nlohmann::ordered_json> ApiClient::postForm(QString path, nlohmann::ordered_json form)
{
    QString encoded;
    if (form.is_object()) {
        for (const auto& [key, value] : form.items()) {
            if (!encoded.isEmpty())
                encoded += QLatin1Char('&');
            encoded += encodeQueryComponent(QString::fromStdString(key));
            // A null value sends its key alone: {"a": null, "b": null} gives a&b.
            if (!value.is_null())
                encoded += QLatin1Char('=') + encodeQueryComponent(textFrom(value));
        }
    }
    QByteArray bytes;
    try {
        // toLatin1() loses nothing, as the encoder puts out ASCII only.
        bytes = co_await exchange(postCall(QUrl(baseUrl() + path),
                                           QByteArrayLiteral("application/x-www-form-urlencoded"), encoded.toLatin1()));
    } catch (const TransportError& e) {
        throw ApiException(AppStrings::networkFail(shownKind(e)), std::make_shared<TransportError>(e));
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
    // Any other JSON, such as [1, 2], comes back as an empty object, so callers can look up keys
    // without checking the type first.
    co_return decoded.is_object() ? std::move(decoded) : nlohmann::ordered_json::object();
}

QCoro::Task<QString> ApiClient::getText(QString url, GetOptions options)
{
    QString target = url;
    if (!options.query.isEmpty()) {
        // Added without looking at url, so url must not bring its own query when options.query is
        // filled.
        target += QLatin1Char('?');
        for (qsizetype i = 0; i < options.query.size(); ++i) {
            if (i > 0)
                target += QLatin1Char('&');
            target += encodeQueryComponent(options.query[i].first) + QLatin1Char('=') +
                      encodeQueryComponent(options.query[i].second);
        }
    }
    HttpRequest::Call call;
    call.request = QNetworkRequest(QUrl::fromEncoded(target.toUtf8()));
    // A given timeout fills the middle limit and also replaces the receive limit; without one the
    // default receive limit holds.
    call.limits = {kConnectTimeoutMs, options.timeoutMs, options.timeoutMs.value_or(kReceiveTimeoutMs)};
    QByteArray bytes;
    try {
        bytes = co_await exchange(std::move(call));
    } catch (const TransportError& e) {
        throw ApiException(AppStrings::getFail(shownKind(e)), std::make_shared<TransportError>(e));
    }
    co_return decodeLenient(bytes);
}

QCoro::Task<QString> ApiClient::postJsonRaw(QString url, nlohmann::ordered_json body)
{
    // Invalid UTF-8 in a string is replaced with U+FFFD; the default handler would throw here,
    // outside the try block below.
    const std::string json = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    QByteArray bytes;
    try {
        bytes = co_await exchange(
            postCall(QUrl(url), QByteArrayLiteral("application/json"), QByteArray::fromStdString(json)));
    } catch (const TransportError& e) {
        throw ApiException(AppStrings::jsonPostFail(shownKind(e)), std::make_shared<TransportError>(e));
    }
    co_return decodeLenient(bytes);
}
