/*
 * Turns short-video calls into HTTP requests and their answers into model values. Reads and play
 * reports travel through ApiClient, while publishVideo drives HttpRequest itself, sending one file
 * at a time through exchange and then followRedirect. Feed and profile answers are parsed by
 * parseJson; category and upload answers go through ApiClient::decodeResponse. The object keeps
 * nothing between calls, so a caller that wants to continue a feed must hand back the queryId of
 * the page before.
 */
#include "features/tiktok/tiktok_api.h"

#include "core/config/app_config.h"
#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/http_request.h"
#include "core/network/upload_form.h"
#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "core/utils/tv_json.h"
#include "features/abo/models/record_fields.h"

#include <QBuffer>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

using json = nlohmann::ordered_json;

QString servletUrl(const char* servlet)
{
    return AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) + QLatin1String(servlet);
}

// The feed answers must be JSON; anything else fails the call.
json parseJson(const QString& text)
{
    // The third argument turns the parser's own exceptions off: bad text, an empty body included,
    // comes back as a discarded value, and the error is raised here instead.
    json decoded = json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded())
        throw std::runtime_error("FormatException: the short-video answer is not JSON");
    return decoded;
}

// Lets parallel lists differ in length: with three ids but two codes, asking for index 2 of the
// codes gives an empty string instead of reading past the end.
QString itemAt(const QStringList& list, qsizetype i) { return i < list.size() ? list[i] : QString(); }

// One "§" list of a category answer; a value that is not a text is a fault of the answer.
QStringList listAt(const json& map, const char* key)
{
    // Called only for its type check, so the result is dropped: a value of the wrong kind raises
    // FieldTypeError before serverListFrom sees it.
    abo_fields::text(map, key);
    const auto it = map.find(key);
    return it == map.end() ? QStringList() : serverListFrom(*it);
}

// Set by exchange, so an upload and the request that follows its redirect run under the same
// limits.
constexpr HttpRequest::Limits kUploadLimits{30'000, 30'000, 30'000};

struct UploadFile {
    QString name;
    QString path;
    qint64 size = 0;
};

// The answer's bytes and where a 3xx points.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// Runs one request and collects its body in memory. The call holds a bare pointer to the sink,
// which stays valid because the buffer lives in this coroutine's frame until the await is over. A
// sink or limits set by the caller are overwritten.
QCoro::Task<Answer> exchange(HttpRequest::Call call)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    call.sink = &sink;
    call.limits = kUploadLimits;
    const HttpRequest::Result result = co_await HttpRequest::send(nullptr, std::move(call));
    co_return Answer{result.status, sink.data(), result.location};
}

// A 3xx leads on only to http(s), resolved against the upload URL; without a "location" the 3xx itself is the
// answer.
QCoro::Task<Answer> followRedirect(Answer answer, QUrl base)
{
    if (answer.status < 300 || answer.status > 399 || answer.location.isEmpty())
        co_return answer;
    // A relative location takes its missing parts from the upload URL: "done" against the path
    // "/app/fileupload" becomes "/app/done". The scheme is therefore tested after resolving, since
    // a relative location has none of its own.
    const QUrl target = base.resolved(QUrl(QString::fromUtf8(answer.location)));
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw ApiException(AppStrings::workUploadFail(QStringLiteral("redirect to ") + target.scheme()));
    // A fresh call without verb or form, so the file is not sent again. Its answer goes back to
    // publishVideo without passing through this function a second time.
    HttpRequest::Call call;
    call.request = QNetworkRequest(target);
    co_return co_await exchange(std::move(call));
}

QString strictUtf8(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of input kept
    // for a later call. decode() is lazy and does its work on conversion to QString, so hasError()
    // means something only after the next statement.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("FormatException: the upload answer is not UTF-8");
    return text;
}

} // namespace

TikTokApi& TikTokApi::instance()
{
    static TikTokApi api;
    return api;
}

// The sign is taken from the offset and the digits from its absolute value, so neither part can
// come out negative: -12600 seconds are 210 minutes, which gives "GMT-03:30". Zero counts as
// positive, and seconds beyond a whole minute are dropped.
QString TikTokApi::timeZoneText(int offsetSeconds)
{
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("GMT%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString TikTokApi::localTimeZoneText() { return timeZoneText(Clock::instance().nowLocal().offsetFromUtc()); }

QCoro::Task<TikTokPageResult> TikTokApi::getPageTikToks(int page, QString queryId)
{
    ApiClient::GetOptions options;
    options.query = {{QStringLiteral("type"), QStringLiteral("getPageTikToks")},
                     {QStringLiteral("username"), AppPrefs::username()},
                     {QStringLiteral("page"), QString::number(page)}};
    const QString trimmedId = queryId.trimmed();
    if (!trimmedId.isEmpty())
        options.query.append({QStringLiteral("queryId"), trimmedId});
    options.query.append({QStringLiteral("time_zone"), localTimeZoneText()});
    const QString text = co_await ApiClient::instance().getText(servletUrl("tiktok"), options);
    const json answer = mapFrom(parseJson(text));

    TikTokPageResult result;
    // An answer without "data" is not an error; it gives a page with no videos.
    const auto data = answer.find("data");
    if (data != answer.end())
        result.videos = TikTokVideo::listFromJson(*data);
    // With the fallback of 1, the controller treats page 1 as the last one and asks for page 1
    // again next.
    result.totalPages = int(abo_fields::integer(answer, "totalPages", 1));
    result.queryId = abo_fields::text(answer, "queryId");
    co_return result;
}

QCoro::Task<TikTokUserProfile> TikTokApi::getUserTikToks(QString username)
{
    const bool self = username == AppPrefs::username();
    ApiClient::GetOptions options;
    options.query = {{QStringLiteral("type"), QStringLiteral("getUserTikToks")},
                     {QStringLiteral("username"), username},
                     {QStringLiteral("isSelf"), self ? QStringLiteral("true") : QStringLiteral("false")}};
    const QString text = co_await ApiClient::instance().getText(servletUrl("tiktok"), options);
    const json decoded = parseJson(text);
    TikTokUserProfile profile;
    // JSON that is not an object gives an empty profile with default counts, whereas text that is
    // not JSON has already failed in parseJson.
    if (!decoded.is_object())
        co_return profile;
    const auto works = decoded.find("userWorks");
    if (works != decoded.end())
        profile.userWorks = TikTokVideo::listFromJson(*works);
    profile.likeCount = abo_fields::integer(decoded, "likeCount");
    profile.followCount = abo_fields::integer(decoded, "followCount");
    profile.followersCount = abo_fields::integer(decoded, "followersCount");
    co_return profile;
}

// The payload is encoded to text first and sent as the single form field jsonStr, so the server
// receives JSON inside a form value. The controller passes the list index as position, so the
// first video is 0. A failed post still reaches whoever awaits this.
QCoro::Task<> TikTokApi::setPlay(qint64 videoId, int position)
{
    json payload = json::object();
    payload["tiktok_id"] = videoId;
    payload["position"] = position;
    json form = json::object();
    form["type"] = "setPlay";
    form["jsonStr"] = TvJson::encode(payload);
    co_await ApiClient::instance().postForm(QStringLiteral("tiktok"), std::move(form));
}

QCoro::Task<QList<VideoType>> TikTokApi::getVideoTypes()
{
    ApiClient::GetOptions options;
    options.query = {{QStringLiteral("type"), QStringLiteral("video_type")}};
    const QString text = co_await ApiClient::instance().getText(servletUrl("basic"), options);
    const json answer = mapFrom(ApiClient::decodeResponse(text));
    const auto result = answer.find("result");
    // Only the string "true" passes; a JSON boolean true is refused. The type is tested before the
    // comparison, and on refusal the exception carries the whole answer text.
    if (result == answer.end() || !result->is_string() || *result != "true")
        throw ApiException(text);

    const QStringList ids = listAt(answer, "ids");
    const QStringList codes = listAt(answer, "video_type_s");
    const QStringList namesZh = listAt(answer, "type_name_zh_s");
    const QStringList namesEn = listAt(answer, "type_name_en_s");
    QList<VideoType> types;
    types.reserve(ids.size());
    // The ids decide how many categories there are, but their values are not kept. Surplus codes
    // or names are ignored, and missing ones become empty strings.
    for (qsizetype i = 0; i < ids.size(); ++i)
        types.append({itemAt(codes, i), itemAt(namesZh, i), itemAt(namesEn, i)});
    co_return types;
}

// Names and measures the files, checks the video, then sends them strictly one after another, so
// the first failure stops the rest. Both parameters are taken by value because the coroutine still
// needs them after the caller has moved on.
QCoro::Task<QMap<QString, QString>> TikTokApi::publishVideo(VideoPublication publication,
                                                            std::function<void(double)> onProgress)
{
    const QUrl url(servletUrl("fileupload"));
    // One id ties the files of a publication together, and file_id adds the index to it: an upload
    // id of 5000 gives 50000 and 50001.
    const QString uploadId = QString::number(Clock::instance().nowMs());
    QList<UploadFile> files;
    if (publication.coverPath) {
        // Takes the text after the last slash of the path; a path that ends in a slash has none
        // and falls back to cover.jpg.
        const QString name = QUrl(*publication.coverPath).path().section(QLatin1Char('/'), -1);
        files.append({name.isEmpty() ? QStringLiteral("cover.jpg") : name, *publication.coverPath});
    }
    // The video has to stay last: a later readable answer replaces an earlier one, so its answer
    // is the one that decides "publish".
    files.append({publication.fileName, publication.filePath});
    qint64 totalBytes = 0;
    for (UploadFile& file : files) {
        file.size = QFileInfo(file.path).size();
        totalBytes += file.size;
    }
    // Checked before anything is sent, so a cover never goes up alone.
    const QFileInfo videoFile(publication.filePath);
    if (!videoFile.isFile())
        throw std::runtime_error("the video file is gone");
    if (videoFile.size() == 0)
        throw std::runtime_error("the video file is empty");

    double shown = 0;
    // Passes on only values above the last one shown, which keeps the bar from moving back. If
    // form overhead takes a cover's progress to 0.22 while its true share is 0.2, the later 0.2 is
    // dropped. A value of 0 is not reported either.
    const auto report = [&shown, &onProgress](double value) {
        value = std::clamp(value, 0.0, 1.0);
        if (value <= shown || !onProgress)
            return;
        shown = value;
        onProgress(value);
    };

    json latest;
    bool anyAnswer = false;
    qint64 uploaded = 0;
    for (qsizetype j = 0; j < files.size(); ++j) {
        const UploadFile& file = files[j];
        UploadForm form;
        form.fields = {{QStringLiteral("type"), QStringLiteral("tiktok")},
                       {QStringLiteral("username"), AppPrefs::username()},
                       {QStringLiteral("token"), uploadId},
                       {QStringLiteral("totalFiles"), QString::number(files.size())},
                       {QStringLiteral("upload_id"), uploadId},
                       {QStringLiteral("file_id"), uploadId + QString::number(j)},
                       {QStringLiteral("file_name"), file.name},
                       {QStringLiteral("origi_path"), file.path},
                       {QStringLiteral("title"), publication.title},
                       {QStringLiteral("hide"), QString::number(publication.visibility)},
                       {QStringLiteral("video_type"), publication.categoryCode}};
        form.files = {{QStringLiteral("files"), file.name, QStringLiteral("application/octet-stream"), file.path, {}}};

        HttpRequest::Call call;
        call.request = QNetworkRequest(url);
        call.verb = HttpRequest::Call::Verb::Post;
        call.multipart = form.toMultipart();
        // Hands a 3xx back as an ordinary answer, so that followRedirect can check where it points
        // before anything is requested there.
        call.redirectIsAnswer = true;
        // Adds the bytes of finished files and ignores the transport's own total, which covers one
        // request. With a cover of 200 bytes and a video of 800, 400 bytes into the video give
        // (400 + 200) / 1000 = 0.6.
        call.uploadProgress = [&report, uploaded, totalBytes](qint64 sent, qint64) {
            if (totalBytes > 0)
                report(double(sent + uploaded) / double(totalBytes));
        };
        Answer answer = co_await exchange(std::move(call));
        answer = co_await followRedirect(std::move(answer), url);
        if (answer.status != 0 && (answer.status < 200 || answer.status > 299))
            throw ApiException(AppStrings::workUploadFail(QStringLiteral("HTTP %1").arg(answer.status)));
        if (answer.body.isEmpty())
            throw ApiException(AppStrings::workUploadEmpty());
        // Stands outside the try block on purpose of the rule: bytes that are not UTF-8 fail the
        // upload, while text that cannot be decoded is tolerated.
        const QString text = strictUtf8(answer.body);
        try {
            const json decoded = ApiClient::decodeResponse(text);
            if (decoded.is_object()) {
                // An object replaces the previous answer. An array counts as an answer without
                // "publish" and so resets the outcome to "0"; any other JSON value leaves the
                // previous answer standing.
                latest = decoded;
                anyAnswer = true;
            } else if (decoded.is_array()) {
                latest = json::object();
                anyAnswer = true;
            }
        } catch (const std::exception&) {
            // An unreadable answer leaves the previous one in place.
        }
        // Advances by the file's size on disk, not by the bytes reported as sent, so the next file
        // starts from its exact share.
        uploaded += file.size;
        if (totalBytes > 0)
            report(double(uploaded) / double(totalBytes));
    }

    QString publish = QStringLiteral("0");
    if (anyAnswer) {
        const auto it = latest.find("publish");
        // A string is used as it is and any other value as its JSON text, so 1 gives "1" and true
        // gives "true"; null or a missing key keeps "0".
        if (it != latest.end() && !it->is_null())
            publish =
                it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
    }
    co_return QMap<QString, QString>{{QStringLiteral("result"), QStringLiteral("true")},
                                     {QStringLiteral("publish"), publish}};
}
