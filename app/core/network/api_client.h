#pragma once

#include "core/network/http_request.h"
#include "core/utils/qt_json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The one HTTP client of the server's plug-in. Connect and receive time-outs of 30 s (on the project clock) and no
// send time-out; statuses outside 200..299 are failures. Answers are taken as bytes and decoded leniently. Failures
// raise ApiException with a localised message and the transport error as cause. UI thread only.
class ApiClient : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kConnectTimeoutMs = 30'000;
    static constexpr qint64 kReceiveTimeoutMs = 30'000;

    struct GetOptions {
        QList<QPair<QString, QString>> query; // in order
        // Replaces the send and receive time-outs of this request; connecting keeps its 30 s.
        std::optional<qint64> timeoutMs;
    };

    static ApiClient& instance();

    // The plug-in URL of the current server host (the China host when none is stored).
    QString baseUrl() const;

    // Posts form (in its order; a null value gives the key alone) to baseUrl + path. An answer that is not a map
    // gives an empty map; an empty answer raises.
    QCoro::Task<nlohmann::ordered_json> postForm(QString path, nlohmann::ordered_json form);
    // GET of url (+ "?" + the encoded query when one is given); the answer's text, not trimmed.
    QCoro::Task<QString> getText(QString url, GetOptions options = {});
    // Posts body as JSON; the answer's text.
    QCoro::Task<QString> postJsonRaw(QString url, nlohmann::ordered_json body);

    // JSON when the text is valid JSON, else the TvJson map of the text.
    static nlohmann::ordered_json decodeResponse(const QString& text);
    // UTF-8 with every malformed or unfinished sequence as U+FFFD; never fails.
    static QString decodeLenient(const QByteArray& bytes);
    // Letters, digits and - _ . ! ~ * ' ( ) stay, a blank becomes "+", everything else %XX per UTF-8 byte.
    static QString encodeQueryComponent(const QString& text);

    // Refuses member-typed text that would change what a TvJson payload says ("§§", "§:", or "卐" alone), with a
    // localised ApiException; call it for every member-typed field before encoding.
    static void checkMemberText(const QString& text);

signals:
    // A request has been written to the server and its answer is awaited.
    void requestSent();

private:
    ApiClient();
    // The answer's bytes; raises TransportError.
    QCoro::Task<QByteArray> exchange(HttpRequest::Call call);

    QNetworkAccessManager* m_network;
};
