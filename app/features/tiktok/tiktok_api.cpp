#include "features/tiktok/tiktok_api.h"

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "core/utils/tv_json.h"
#include "features/abo/models/record_fields.h"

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
    json decoded = json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded())
        throw std::runtime_error("FormatException: the short-video answer is not JSON");
    return decoded;
}

QString itemAt(const QStringList& list, qsizetype i) { return i < list.size() ? list[i] : QString(); }

// One "§" list of a category answer; a value that is not a text is a fault of the answer.
QStringList listAt(const json& map, const char* key)
{
    abo_fields::text(map, key);
    const auto it = map.find(key);
    return it == map.end() ? QStringList() : serverListFrom(*it);
}

} // namespace

TikTokApi& TikTokApi::instance()
{
    static TikTokApi api;
    return api;
}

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
    const auto data = answer.find("data");
    if (data != answer.end())
        result.videos = TikTokVideo::listFromJson(*data);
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
    if (result == answer.end() || !result->is_string() || *result != "true")
        throw ApiException(text);

    const QStringList ids = listAt(answer, "ids");
    const QStringList codes = listAt(answer, "video_type_s");
    const QStringList namesZh = listAt(answer, "type_name_zh_s");
    const QStringList namesEn = listAt(answer, "type_name_en_s");
    QList<VideoType> types;
    types.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        types.append({itemAt(codes, i), itemAt(namesZh, i), itemAt(namesEn, i)});
    co_return types;
}
