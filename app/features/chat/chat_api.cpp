#include "features/chat/chat_api.h"

#include "core/config/app_config.h"
#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "features/chat/chat_core_stubs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include <memory>

#include <qcoro/qcoronetworkreply.h>

namespace {

std::optional<qint64> parseMessageTime(const QString& raw)
{
    QString s = raw.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 n = 0;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        n = s.mid(2).toLongLong(&ok, 16);
    } else {
        for (QChar c : s) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        n = s.toLongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    return negative ? -n : n;
}

QString contentTypeOf(const QString& type)
{
    if (type == QLatin1String("video") || type == QLatin1String("lecture"))
        return QStringLiteral("video/mp4");
    if (type == QLatin1String("img"))
        return QStringLiteral("image/jpeg");
    return QStringLiteral("audio/m4a");
}

// Quotes a multipart parameter value; quotes and line breaks would end the header early.
QByteArray quoted(const QString& value)
{
    QByteArray v = value.toUtf8();
    v.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return '"' + v + '"';
}

// Builds the multipart body; a file that cannot be opened raises here, before anything is sent.
QHttpMultiPart* buildMultipart(const ChatUploadForm& form)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : form.fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=") + quoted(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const ChatUploadForm::FilePart& file : form.files) {
        auto* device = new QFile(file.path, multipart.get());
        if (!device->open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("cannot read %1: %2").arg(file.path, device->errorString()).toStdString());
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=") + quoted(file.fieldName) + "; filename=" +
                           quoted(file.fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType.toUtf8());
        part.setBodyDevice(device);
        multipart->append(part);
    }
    return multipart.release();
}

QString failureKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("connectionError");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("cancel");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("receiveTimeout");
    default:
        return QStringLiteral("unknown");
    }
}

QString mapText(const nlohmann::ordered_json& map)
{
    QStringList entries;
    for (const auto& [key, value] : map.items())
        entries << QString::fromStdString(key) + QStringLiteral(": ") + chatJsonText(value);
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString memberText(const nlohmann::ordered_json& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? QString() : chatJsonText(*it);
}

} // namespace

QString VideoUploadResult::toMsgString() const
{
    return QStringLiteral("video_path≫") + videoPath + QStringLiteral("∯img_path≫") + imgPath +
           QStringLiteral("∯duration≫") + duration;
}

ChatUploadTransportError::ChatUploadTransportError(QString kind, std::optional<int> status, QString message)
    : std::runtime_error(QStringLiteral("%1 code=%2 msg=%3")
                             .arg(kind, status ? QString::number(*status) : QStringLiteral("null"), message)
                             .toStdString())
    , m_kind(std::move(kind))
    , m_status(status)
    , m_message(std::move(message))
{
}

QString ChatUploadTransportError::text() const { return QString::fromUtf8(what()); }

ChatApi& ChatApi::instance()
{
    static ChatApi api;
    return api;
}

QString ChatApi::mediaFileName(const QString& extension, const QString& messageId)
{
    return mediaFileNameFor(extension, messageId, AppPrefs::username());
}

QString ChatApi::mediaFileNameFor(const QString& extension, const QString& messageId, const QString& user)
{
    const qint64 time = parseMessageTime(messageId).value_or(Clock::instance().nowMs());
    const QDate date = QDateTime::fromMSecsSinceEpoch(time).toLocalTime().date();
    const QString day = QString::number(date.year()) + QStringLiteral("%1%2")
                                                            .arg(date.month(), 2, 10, QLatin1Char('0'))
                                                            .arg(date.day(), 2, 10, QLatin1Char('0'));
    const QString who = user.isEmpty() ? QStringLiteral("u") : user;
    const QByteArray digest =
        QCryptographicHash::hash((who + QLatin1Char('|') + messageId + QLatin1Char('|') + extension).toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex();
    return who + QLatin1Char('-') + day + QLatin1Char('-') + QString::fromLatin1(digest.left(12)) +
           QLatin1Char('.') + extension;
}

ChatUploadForm ChatApi::mediaForm(const QString& user, const QString& localPath, const QString& fileName,
                                  const QString& type, const QString& duration)
{
    ChatUploadForm form;
    form.fields = {{QStringLiteral("username"), user}, {QStringLiteral("type"), type}};
    if (!duration.isEmpty())
        form.fields.append({QStringLiteral("duration"), duration});
    form.files = {{type, fileName, contentTypeOf(type), localPath}};
    return form;
}

ChatUploadForm ChatApi::videoForm(const QString& user, const QString& duration, const QString& baseName,
                                  const QString& thumbPath, const QString& videoPath)
{
    ChatUploadForm form;
    form.fields = {{QStringLiteral("username"), user},
                   {QStringLiteral("type"), QStringLiteral("video")},
                   {QStringLiteral("duration"), duration}};
    form.files = {
        {QStringLiteral("video"), baseName + QStringLiteral(".jpg"), QStringLiteral("image/jpeg"), thumbPath},
        {QStringLiteral("video"), baseName + QStringLiteral(".mp4"), QStringLiteral("video/mp4"), videoPath},
    };
    return form;
}

nlohmann::ordered_json ChatApi::decodeUploadBody(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw chatstub::ApiException(chatstub::imageUploadEmpty());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("FormatException: malformed UTF-8 in upload answer");
    if (text.isEmpty())
        throw chatstub::ApiException(chatstub::imageUploadEmpty());
    const nlohmann::ordered_json decoded = chatstub::decodeResponse(text);
    if (!decoded.is_object())
        throw chatstub::ApiException(chatstub::imageUploadFail(text));
    if (memberText(decoded, "result") != QLatin1String("true"))
        throw chatstub::ApiException(chatstub::imageUploadFail(mapText(decoded)));
    return decoded;
}

QCoro::Task<QString> ChatApi::uploadMedia(QString localPath, QString fileName, QString type, QString duration)
{
    const QString user = AppPrefs::username();
    // Arguments of an awaited call are kept in locals: GCC 12 may destroy temporaries there twice.
    std::function<ChatUploadForm()> form = [=] { return mediaForm(user, localPath, fileName, type, duration); };
    const nlohmann::ordered_json answer = co_await postUpload(std::move(form));
    const QString content = memberText(answer, "content");
    const QString echoed = memberText(answer, "duration");
    if (type == QLatin1String("voice") && !echoed.isEmpty())
        co_return content + QStringLiteral("§") + echoed;
    co_return content;
}

QCoro::Task<VideoUploadResult> ChatApi::uploadVideo(QString duration, QString baseName, QString thumbPath,
                                                    QString videoPath)
{
    const QString user = AppPrefs::username();
    std::function<ChatUploadForm()> form = [=] { return videoForm(user, duration, baseName, thumbPath, videoPath); };
    const nlohmann::ordered_json answer = co_await postUpload(std::move(form));
    co_return VideoUploadResult{memberText(answer, "video_path"), memberText(answer, "img_path"),
                                memberText(answer, "duration")};
}

QCoro::Task<nlohmann::ordered_json> ChatApi::postUpload(std::function<ChatUploadForm()> buildForm)
{
    if (!chatstub::networkOnline())
        throw chatstub::ApiException(chatstub::networkUnavailable());
    const QString url = AppConfig::pluginUrl(AppConfig::serverHostOrDefault()) + QStringLiteral("upload");
    std::optional<ChatUploadTransportError> last;
    for (int attempt = 1; attempt <= kUploadAttempts; ++attempt) {
        if (attempt > 1)
            co_await Clock::instance().sleep(1000LL << (attempt - 2));
        std::optional<ChatUploadTransportError> failure;
        try {
            ChatUploadForm form = buildForm();
            const QByteArray bytes = co_await postOnce(url, std::move(form));
            co_return decodeUploadBody(bytes);
        } catch (const ChatUploadTransportError& e) {
            failure = e;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Upload] decode failed: " + QString::fromUtf8(e.what());
            throw;
        }
        qWarning().noquote() << QStringLiteral("[Upload] attempt %1/%2 failed: %3")
                                    .arg(attempt)
                                    .arg(kUploadAttempts)
                                    .arg(failure->text());
        if (failure->status() && *failure->status() >= 400 && *failure->status() <= 499)
            throw *failure;
        last = failure;
    }
    throw chatstub::ApiException(chatstub::uploadNetworkFail(last->text()));
}

QCoro::Task<QByteArray> ChatApi::postOnce(QString url, ChatUploadForm form)
{
    QHttpMultiPart* multipart = buildMultipart(form);
    // Released later: the coroutine resumes inside the reply's own signal.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> http(
        new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); });
    QNetworkReply* raw = http->post(QNetworkRequest(QUrl(url)), multipart);
    multipart->setParent(raw);

    // Phases: connecting until the first bytes go out, sending until the request is out, receiving while the
    // answer arrives (each new piece restarts its time).
    enum class Phase { connecting, sending, receiving };
    auto phase = std::make_shared<Phase>(Phase::connecting);
    auto timedOut = std::make_shared<QString>();
    auto timer = std::make_shared<TimerHandle>();
    auto arm = [raw, timer, timedOut](qint64 ms, QString kind) {
        timer->cancel();
        *timer = Clock::instance().singleShot(ms, raw, [raw, timedOut, kind] {
            *timedOut = kind;
            raw->abort();
        });
    };
    arm(kConnectTimeoutMs, QStringLiteral("connectionTimeout"));
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [phase, arm](qint64 sent, qint64) {
        if (*phase == Phase::connecting && sent > 0) {
            *phase = Phase::sending;
            arm(kSendTimeoutMs, QStringLiteral("sendTimeout"));
        }
    });
    auto receiving = [phase, arm] {
        *phase = Phase::receiving;
        arm(kReceiveTimeoutMs, QStringLiteral("receiveTimeout"));
    };
    QObject::connect(raw, &QNetworkReply::requestSent, raw, receiving);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, receiving);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, receiving);

    co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    timer->cancel();

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!timedOut->isEmpty())
        throw ChatUploadTransportError(*timedOut, std::nullopt, raw->errorString());
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw ChatUploadTransportError(QStringLiteral("badResponse"), status.toInt(), raw->errorString());
    if (raw->error() != QNetworkReply::NoError)
        throw ChatUploadTransportError(failureKind(raw->error()), std::nullopt, raw->errorString());
    co_return raw->readAll();
}
