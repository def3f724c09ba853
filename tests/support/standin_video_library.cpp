/*
 * Answers four servlets from plain public fields that a test fills in, and records what the client
 * posts. The constructor hands each servlet name to one private handler, and the handler picks its
 * answer by the request's type. Feed pages and user works leave as JSON arrays, while lectures and
 * categories leave as parallel lists joined by "§". Nothing is cached between requests, so a field
 * changed by the test, even from whileAnswering, shows in the next answer built. Play reports and
 * accepted uploads collect in arrival order.
 */
#include "support/standin_video_library.h"

#include "core/utils/qt_json.h"
#include "core/utils/tv_json.h"
#include "support/standin_server.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// Compact JSON text; json is the ordered variant here, so keys leave in the order they were
// written.
QByteArray dump(const json& value) { return QByteArray::fromStdString(value.dump()); }

} // namespace

// The handlers capture this and are called for as long as the server serves, hence the rule that
// the library must outlive that use.
StandinVideoLibrary::StandinVideoLibrary(StandinServer& server)
{
    server.onServlet(QStringLiteral("tiktok"), [this](const StandinRequest& r) { return tiktok(r); });
    server.onServlet(QStringLiteral("lecture"), [this](const StandinRequest& r) { return lecture(r); });
    server.onServlet(QStringLiteral("basic"), [this](const StandinRequest& r) { return basic(r); });
    server.onServlet(QStringLiteral("fileupload"), [this](const StandinRequest& r) { return upload(r); });
}

// Makes one video per entry of authors, with ids counting up from firstId. The size of the growing
// list is the offset: firstId 10 with three authors gives 10, 11 and 12, and title and paths carry
// the same number. An author listed twice gets two videos.
QList<StandinVideoLibrary::Video> StandinVideoLibrary::videosBy(const QList<QString>& authors, qint64 firstId)
{
    QList<Video> videos;
    for (const QString& author : authors) {
        const qint64 id = firstId + videos.size();
        videos.append({id, author, QStringLiteral("video %1").arg(id), QStringLiteral("/images/tiktok/%1.jpg").arg(id),
                       QStringLiteral("/images/tiktok/%1.mp4").arg(id)});
    }
    return videos;
}

QByteArray StandinVideoLibrary::pageAnswer(int page) const
{
    json data = json::array();
    // Pages count from 1, so page 1 reads pages[0]. Page 0, which is also what a missing or
    // non-numeric page parameter turns into, and pages past the end answer with an empty data
    // array.
    if (page >= 1 && page <= pages.size()) {
        for (const Video& v : pages[page - 1])
            data.push_back({{"id", v.id},
                            {"username", v.username},
                            {"title", v.title},
                            {"img_path", v.imgPath},
                            {"video_path", v.videoPath},
                            {"play_count", 3},
                            {"video_type", "1"}});
    }
    // A totalPages of 0 or more is sent as it stands, so a test can announce more or fewer pages
    // than it holds.
    json answer = {{"data", data}, {"totalPages", totalPages < 0 ? int(pages.size()) : totalPages}};
    if (page >= 1 && page <= queryIds.size() && !queryIds[page - 1].isEmpty())
        answer["queryId"] = queryIds[page - 1];
    return dump(answer);
}

QByteArray StandinVideoLibrary::lecturesAnswer(qint64 lastTime) const
{
    QStringList all, ids, names, imgs, videos, durations, times;
    for (const Lecture& l : lectures) {
        // Taken before the time filter, so all_ids names old entries too. With createTime 100 and
        // 200 and lastTime 100, all_ids holds both and ids only the second, since an equal time
        // counts as already known.
        all << l.videoId;
        if (l.createTime <= lastTime)
            continue;
        ids << l.videoId;
        names << l.videoName;
        imgs << l.imgPath;
        videos << l.videoPath;
        durations << l.duration;
        times << QString::number(l.createTime);
    }
    // The lists are matched up by position, so every list after all_ids must get exactly one entry
    // per lecture sent; an empty field still keeps its place between two separators.
    const QString sep = QStringLiteral("§");
    const json answer = {{"result", "true"},
                         {"all_ids", all.join(sep)},
                         {"ids", ids.join(sep)},
                         {"video_names", names.join(sep)},
                         {"img_paths", imgs.join(sep)},
                         {"video_paths", videos.join(sep)},
                         {"durations", durations.join(sep)},
                         {"create_times", times.join(sep)}};
    return dump(answer);
}

StandinReply StandinVideoLibrary::tiktok(const StandinRequest& request)
{
    // Runs before any data is read, so what the callback changes in pages or works is already part
    // of this answer.
    if (whileAnswering)
        whileAnswering(request);
    if (request.method == QLatin1String("POST")) {
        // The payload must be an object and both values texts: value() falls back to "" for an
        // absent key but throws on a number. Posts of another type are decoded and answered the
        // same way, without being recorded.
        const json payload = TvJson::decode(request.formValue(QStringLiteral("jsonStr")));
        if (request.formValue(QStringLiteral("type")) == QLatin1String("setPlay"))
            plays.append({QString::fromStdString(payload.value("tiktok_id", "")),
                          QString::fromStdString(payload.value("position", ""))});
        return StandinReply::json(R"({"result":"true"})");
    }
    const QString type = request.queryValue(QStringLiteral("type"));
    if (type == QLatin1String("getPageTikToks"))
        return StandinReply::json(pageAnswer(request.queryValue(QStringLiteral("page")).toInt()));
    if (type == QLatin1String("getUserTikToks")) {
        // An unknown user name yields a default Works, so the answer is an empty list with all
        // counters 0 rather than an error.
        const Works own = works.value(request.queryValue(QStringLiteral("username")));
        json list = json::array();
        for (const Video& v : own.videos)
            list.push_back({{"id", v.id},
                            {"username", v.username},
                            {"title", v.title},
                            {"img_path", v.imgPath},
                            {"video_path", v.videoPath},
                            {"play_count", 3},
                            {"video_type", "1"}});
        return StandinReply::json(dump({{"userWorks", list},
                                        {"likeCount", own.likeCount},
                                        {"followCount", own.followCount},
                                        {"followersCount", own.followersCount}}));
    }
    return StandinReply::json("{}");
}

StandinReply StandinVideoLibrary::basic(const StandinRequest& request) const
{
    if (request.queryValue(QStringLiteral("type")) != QLatin1String("video_type"))
        return StandinReply::json(R"({"result":"false"})");
    QStringList ids, codes, zh, en;
    for (const auto& [code, nameZh, nameEn] : videoTypes) {
        // The size is read before the append, so the ids run 1, 2, 3 in the order of videoTypes.
        ids << QString::number(ids.size() + 1);
        codes << code;
        zh << nameZh;
        en << nameEn;
    }
    const QString sep = QStringLiteral("§");
    return StandinReply::json(dump({{"result", "true"},
                                    {"ids", ids.join(sep)},
                                    {"video_type_s", codes.join(sep)},
                                    {"type_name_zh_s", zh.join(sep)},
                                    {"type_name_en_s", en.join(sep)}}));
}

StandinReply StandinVideoLibrary::upload(const StandinRequest& request)
{
    if (whileAnswering)
        whileAnswering(request);
    // The type comes from a part of the posted form here, not from the query. A missing or
    // different type is refused before the upload is recorded, so uploads holds accepted posts
    // only.
    const StandinRequest::Part* type = request.part(QStringLiteral("type"));
    if (!type || type->data != "tiktok")
        return StandinReply::json(R"({"result":"false"})");
    uploads.append(request);
    StandinReply reply = StandinReply::json(R"({"result":"true","publish":"1"})");
    reply.delayMs = uploadAnswerDelayMs;
    return reply;
}

StandinReply StandinVideoLibrary::lecture(const StandinRequest& request)
{
    if (whileAnswering)
        whileAnswering(request);
    if (request.queryValue(QStringLiteral("type")) != QLatin1String("getLectures"))
        return StandinReply::json(R"({"result":"false"})");
    // A missing or unreadable lastTime becomes 0, which selects every lecture with a createTime
    // above 0.
    return StandinReply::json(lecturesAnswer(request.queryValue(QStringLiteral("lastTime")).toLongLong()));
}
