/*
 * Turns a feed answer into video records and stored paths into full addresses. Paths are kept as
 * received and completed only when asked for, so a changed server host applies to records already
 * read.
 */
#include "features/tiktok/models/tiktok_video.h"

#include "core/config/app_config.h"
#include "core/storage/app_prefs.h"
#include "core/utils/lenient.h"
#include "features/abo/models/record_fields.h"

namespace {

using json = nlohmann::ordered_json;

// Read and dropped: a wrong kind in any of them still makes the answer unreadable.
constexpr const char* kIgnoredTexts[] = {"video_type"};

} // namespace

TikTokVideo TikTokVideo::fromJson(const json& item)
{
    const json& map = mapFrom(item);
    TikTokVideo video;
    video.id = abo_fields::integer(map, "id");
    video.username = abo_fields::text(map, "username");
    video.title = abo_fields::text(map, "title");
    video.imgPath = abo_fields::text(map, "img_path");
    video.videoPath = abo_fields::text(map, "video_path");
    for (const char* key : kIgnoredTexts)
        abo_fields::text(map, key);
    return video;
}

QList<TikTokVideo> TikTokVideo::listFromJson(const json& items)
{
    QList<TikTokVideo> videos;
    // An exception from one item leaves the whole function, so the caller gets no partial list.
    for (const json& item : listFrom(items))
        videos.append(fromJson(item));
    return videos;
}

QString TikTokVideo::absoluteUrl(const QString& stored)
{
    // The prefix test lets https addresses through as well.
    if (stored.isEmpty() || stored.startsWith(QLatin1String("http")))
        return stored;
    const QString root = AppConfig::rootUrl(AppPrefs::serverHostOrDefault());
    // "http://host" + "x.mp4" would name another host.
    return stored.startsWith(QLatin1Char('/')) ? root + stored : root + QLatin1Char('/') + stored;
}
