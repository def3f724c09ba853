/*
 * Fetches offline messages and uploads chat media over HTTP. The two message queries differ in
 * their parameters and share offlineQuery, which sends, logs and parses. An upload hands
 * postUpload a function that builds its form; postUpload calls it once per attempt, sends the form
 * through postOnce and has decodeUploadBody check the answer. Transport errors may lead to another
 * attempt, while an answer that was received but not accepted ends the upload with an exception.
 */
#include "features/chat/chat_api.h"

#include "core/config/app_config.h"
#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/http_request.h"
#include "core/network/network_monitor.h"
#include "core/network/transport_error.h"
#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QStringDecoder>

#include <memory>

namespace {

// Reads a message id as a number: an optional sign, then decimal digits or hex after "0x". "-0x10"
// gives -16; an empty text, a lone sign or other characters give nothing.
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
        // toLongLong alone would accept surrounding spaces and a second sign, so "+-5" is turned
        // away here.
        for (QChar c : s) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        n = s.toLongLong(&ok, 10);
    }
    // Also reached by a number too large for 64 bits, which counts as no time at all.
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
    // Voice and any type not named above are sent as audio.
    return QStringLiteral("audio/m4a");
}

// Text form of a refused answer for the error message, such as {result: false, content: x}, with
// the keys in the order the server sent them.
QString mapText(const nlohmann::ordered_json& map)
{
    QStringList entries;
    for (const auto& [key, value] : map.items())
        entries << QString::fromStdString(key) + QStringLiteral(": ") + chatJsonText(value);
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// A missing key gives an empty string, so callers need no check of their own before reading
// optional members.
QString memberText(const nlohmann::ordered_json& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? QString() : chatJsonText(*it);
}

} // namespace

QString VideoUploadResult::toMsgString() const
{
    // Each name is joined to its value by "≫" and the three pairs are separated by "∯", as in
    // "video_path≫a.mp4∯img_path≫a.jpg∯duration≫12". The values are inserted as they are, without
    // escaping.
    return QStringLiteral("video_path≫") + videoPath + QStringLiteral("∯img_path≫") + imgPath +
           QStringLiteral("∯duration≫") + duration;
}

ChatApi& ChatApi::instance()
{
    static ChatApi api;
    return api;
}

QString ChatApi::pluginBase() { return AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()); }

// Asks with both ends of a time range and names this client's resource; checkLeakMsgs sends
// neither an end time nor a resource.
QCoro::Task<QList<ChatMessage>> ChatApi::getOffLineChats(qint64 beginTime, qint64 endMsgTime, QString msgIds)
{
    QList<QPair<QString, QString>> query = {
        {QStringLiteral("type"), QStringLiteral("getOffLineChats")},
        {QStringLiteral("username"), AppPrefs::username()},
        {QStringLiteral("resource"), AppPrefs::getOrCreateResource()},
        {QStringLiteral("begin_msg_time"), QString::number(beginTime)},
        {QStringLiteral("end_msg_time"), QString::number(endMsgTime)},
        {QStringLiteral("msgIDs"), msgIds},
    };
    co_return co_await offlineQuery(std::move(query));
}

QCoro::Task<QList<ChatMessage>> ChatApi::checkLeakMsgs(qint64 beginTime, QString msgIds)
{
    QList<QPair<QString, QString>> query = {
        {QStringLiteral("type"), QStringLiteral("checkLeakMsgs")},
        {QStringLiteral("username"), AppPrefs::username()},
        {QStringLiteral("begin_msg_time"), QString::number(beginTime)},
        {QStringLiteral("msgIDs"), msgIds},
    };
    co_return co_await offlineQuery(std::move(query));
}

QCoro::Task<QList<ChatMessage>> ChatApi::offlineQuery(QList<QPair<QString, QString>> query)
{
    const QString url = pluginBase() + QStringLiteral("chat");
    ApiClient::GetOptions options;
    // Copied, not moved, because the log line below still reads the query after the request.
    options.query = query;
    const QString text = co_await ApiClient::instance().getText(url, std::move(options));

    // The line leaves the resource out and gives only the length of the id list.
    QStringList shown;
    for (const auto& [key, value] : query) {
        if (key == QLatin1String("msgIDs"))
            shown << QStringLiteral("msgIDs.len=%1").arg(value.size());
        else if (key != QLatin1String("resource"))
            shown << key + QLatin1Char('=') + value;
    }
    const QString line = QStringLiteral("[Offline] GET ") + url + QLatin1Char('?') + shown.join(QLatin1Char('&'));
    qInfo().noquote() << line + QStringLiteral(" -> %1B").arg(text.size());
    co_return readOfflineAnswer(text);
}

// An empty text or a value that is not a list gives no messages, and list elements that are not
// objects are skipped one by one. A decoding error is not caught here and reaches the caller.
QList<ChatMessage> ChatApi::readOfflineAnswer(const QString& text)
{
    if (text.isEmpty())
        return {};
    const nlohmann::ordered_json decoded = ApiClient::decodeResponse(text);
    if (!decoded.is_array()) {
        qInfo().noquote() << QStringLiteral("[Offline] unexpected response type: ") +
                                 QString::fromLatin1(decoded.type_name());
        return {};
    }
    QList<ChatMessage> out;
    for (const nlohmann::ordered_json& element : decoded) {
        if (element.is_object())
            out << ChatMessage::fromOfflineJson(element);
    }
    return out;
}

QString ChatApi::mediaFileName(const QString& extension, const QString& messageId)
{
    return mediaFileNameFor(extension, messageId, AppPrefs::username());
}

// Builds user, day and digest into a name. In UTC, user "bob" with id "86400000" and extension
// "jpg" gives "bob-19700102-", twelve hex digits and ".jpg". The same id gives the same name again
// as long as it is a readable time and the time zone stays.
QString ChatApi::mediaFileNameFor(const QString& extension, const QString& messageId, const QString& user)
{
    // An id that is no number falls back to the current time, so its day part depends on when the
    // name is made.
    const qint64 time = parseMessageTime(messageId).value_or(Clock::instance().nowMs());
    const QDate date = QDateTime::fromMSecsSinceEpoch(time).toLocalTime().date();
    // Month and day are padded to two digits, so the day part keeps a fixed width: month 5, day 3
    // gives "0503".
    const QString day =
        QString::number(date.year()) +
        QStringLiteral("%1%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10, QLatin1Char('0'));
    const QString who = user.isEmpty() ? QStringLiteral("u") : user;
    // The digest covers user, id and extension, so two messages of one day get different names,
    // and so do two files of one message with different extensions. The bars keep the parts apart
    // before hashing.
    const QByteArray digest =
        QCryptographicHash::hash((who + QLatin1Char('|') + messageId + QLatin1Char('|') + extension).toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex();
    return who + QLatin1Char('-') + day + QLatin1Char('-') + QString::fromLatin1(digest.left(12)) + QLatin1Char('.') +
           extension;
}

UploadForm ChatApi::mediaForm(const QString& user, const QString& localPath, const QString& fileName,
                              const QString& type, const QString& duration)
{
    UploadForm form;
    form.fields = {{QStringLiteral("username"), user}, {QStringLiteral("type"), type}};
    // The duration field is left out when there is none, instead of being sent empty.
    if (!duration.isEmpty())
        form.fields.append({QStringLiteral("duration"), duration});
    // The type serves as the form field above, as the name of the file part and as the key to its
    // content type.
    form.files = {{type, fileName, contentTypeOf(type), localPath}};
    return form;
}

UploadForm ChatApi::videoForm(const QString& user, const QString& duration, const QString& baseName,
                              const QString& thumbPath, const QString& videoPath)
{
    UploadForm form;
    form.fields = {{QStringLiteral("username"), user},
                   {QStringLiteral("type"), QStringLiteral("video")},
                   {QStringLiteral("duration"), duration}};
    // Both parts carry the name "video", the thumbnail first; they differ in file extension and
    // content type.
    form.files = {
        {QStringLiteral("video"), baseName + QStringLiteral(".jpg"), QStringLiteral("image/jpeg"), thumbPath},
        {QStringLiteral("video"), baseName + QStringLiteral(".mp4"), QStringLiteral("video/mp4"), videoPath},
    };
    return form;
}

// Gives the answer's map only when it is an object whose "result" reads "true"; every other
// outcome throws. An empty body has a message of its own, and a refusal carries the answer's text
// in the message.
nlohmann::ordered_json ChatApi::decodeUploadBody(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw ApiException(AppStrings::imageUploadEmpty());
    // Stateless decoding reports a character cut off at the end as an error, instead of holding it
    // back for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // The error state is known only after the conversion to QString above has run, so this check
    // must follow it.
    if (decoder.hasError())
        throw std::runtime_error("FormatException: malformed UTF-8 in upload answer");
    // Bytes that held nothing but a byte order mark decode to an empty text.
    if (text.isEmpty())
        throw ApiException(AppStrings::imageUploadEmpty());
    const nlohmann::ordered_json decoded = ApiClient::decodeResponse(text);
    if (!decoded.is_object())
        throw ApiException(AppStrings::imageUploadFail(text));
    if (memberText(decoded, "result") != QLatin1String("true"))
        throw ApiException(AppStrings::imageUploadFail(mapText(decoded)));
    return decoded;
}

QCoro::Task<QString> ChatApi::uploadMedia(QString localPath, QString fileName, QString type, QString duration)
{
    const QString user = AppPrefs::username();
    // Arguments of an awaited call are kept in locals: GCC 12 may destroy temporaries there twice.
    std::function<UploadForm()> form = [=] { return mediaForm(user, localPath, fileName, type, duration); };
    // The function holds copies of the strings, so it can build an equal form for each attempt,
    // also after this call's arguments have been used.
    const nlohmann::ordered_json answer = co_await postUpload(std::move(form));
    const QString content = memberText(answer, "content");
    const QString echoed = memberText(answer, "duration");
    // A voice body also carries the duration the server sent back, as in "path§12". Without one,
    // and for other types, the body is the path alone.
    if (type == QLatin1String("voice") && !echoed.isEmpty())
        co_return content + QStringLiteral("§") + echoed;
    co_return content;
}

QCoro::Task<VideoUploadResult> ChatApi::uploadVideo(QString duration, QString baseName, QString thumbPath,
                                                    QString videoPath)
{
    const QString user = AppPrefs::username();
    std::function<UploadForm()> form = [=] { return videoForm(user, duration, baseName, thumbPath, videoPath); };
    const nlohmann::ordered_json answer = co_await postUpload(std::move(form));
    // The duration is the one in the answer, not the argument. Members missing from the answer
    // become empty strings and raise no error.
    co_return VideoUploadResult{memberText(answer, "video_path"), memberText(answer, "img_path"),
                                memberText(answer, "duration")};
}

// Sends a form up to kUploadAttempts times and gives the checked answer. Being offline at the
// start throws before any attempt; the state is not looked at again between attempts.
QCoro::Task<nlohmann::ordered_json> ChatApi::postUpload(std::function<UploadForm()> buildForm)
{
    if (!NetworkMonitor::instance()->online())
        throw ApiException(AppStrings::networkUnavailable());
    const QString url = pluginBase() + QStringLiteral("upload");
    std::optional<TransportError> last;
    for (int attempt = 1; attempt <= kUploadAttempts; ++attempt) {
        // The wait doubles: 1000 << 0 is 1 s before the second attempt and 1000 << 1 is 2 s before
        // the third. The first one starts at once.
        if (attempt > 1)
            co_await Clock::instance().sleep(1000LL << (attempt - 2));
        // Carries a transport error out of the catch block to the logging and the retry decision
        // below.
        std::optional<TransportError> failure;
        try {
            // Built anew in each round, because sending moves the form away.
            UploadForm form = buildForm();
            const QByteArray bytes = co_await postOnce(url, std::move(form));
            // The check sits inside the try block, but its exceptions are not transport errors:
            // they leave the loop at once, so an upload the server has answered is not sent again.
            co_return decodeUploadBody(bytes);
        } catch (const TransportError& e) {
            failure = e;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Upload] decode failed: " + QString::fromUtf8(e.what());
            throw;
        }
        const int status = failure->status();
        qWarning().noquote() << QStringLiteral("[Upload] attempt %1/%2 failed: %3 code=%4 msg=%5")
                                    .arg(attempt)
                                    .arg(kUploadAttempts)
                                    .arg(failure->kindName(), status ? QString::number(status) : QStringLiteral("null"),
                                         QString::fromUtf8(failure->what()));
        // A status from 400 to 499 means the server refused the request itself, and an equal one
        // would fare no better. Server errors and failures without a status, where it is 0, go on
        // to the next attempt.
        if (status >= 400 && status <= 499)
            throw *failure;
        last = failure;
    }
    // Reached only after a transport error in every round, so `last` is set. The original error
    // travels along as the cause, with its status still readable.
    throw ApiException(AppStrings::uploadNetworkFail(QString::fromUtf8(last->what())),
                       std::make_shared<TransportError>(*last));
}

QCoro::Task<QByteArray> ChatApi::postOnce(QString url, UploadForm form)
{
    // The limits hold for one attempt, so a whole upload with its retries and waits can take much
    // longer.
    const HttpRequest::Limits limits{kConnectTimeoutMs, kSendTimeoutMs, kReceiveTimeoutMs};
    co_return co_await UploadForm::post(url, std::move(form), limits);
}
