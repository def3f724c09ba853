/*
 * Brings the account's lectures from the server into the local store and gives the stored list.
 * syncFromWeb lets callers for the same account file share one running job; runSync asks with the
 * last stored time, checks that the account is still the same, then clears the store, leaves it
 * alone or applies the lists of the answer. The parallel lists are joined by index into items.
 */
#include "features/lecture/lecture_api.h"

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/storage/app_prefs.h"
#include "core/utils/lenient.h"
#include "core/utils/shared_job.h"
#include "features/lecture/lecture_dao.h"

#include <QDebug>
#include <QSet>

#include <optional>

namespace {

using json = nlohmann::ordered_json;

// One "§" list of the answer: missing or null gives none; a value that is not a text is a fault of the answer.
QStringList listField(const json& answer, const char* key)
{
    const auto it = answer.find(key);
    if (it == answer.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw LectureFieldError(QLatin1String(key));
    return serverListFrom(*it);
}

QString itemAt(const QStringList& list, qsizetype i) { return i < list.size() ? list[i] : QString(); }

// The server's yes may come as a boolean or as the text "true"; anything else counts as no
// success.
bool resultIsTrue(const json& result) { return (result.is_boolean() && result.get<bool>()) || result == "true"; }

} // namespace

LectureAccountChanged::LectureAccountChanged()
    : std::runtime_error("[Lecture] the account changed during the sync; nothing was written")
{
}

LectureApi& LectureApi::instance()
{
    static LectureApi api;
    return api;
}

QCoro::Task<QList<LectureItem>> LectureApi::syncFromWeb()
{
    const QString file = LectureDao::currentFile();
    // A new job starts when there is none, the last one is done, or it belongs to another
    // account's file; otherwise the caller joins the running one.
    if (!m_sync || m_sync->isDone() || m_syncFile != file) {
        m_syncFile = file;
        m_sync = SharedJob<QList<LectureItem>>::start(runSync(file));
    }
    // The local copy keeps this caller on the job it joined, even if m_sync is replaced while it
    // waits.
    const auto job = m_sync;
    co_return co_await job->wait();
}

QCoro::Task<QList<LectureItem>> LectureApi::runSync(QString file)
{
    LectureDao& dao = LectureDao::instance();
    const qint64 lastTime = co_await dao.getLastTime();

    ApiClient::GetOptions options;
    options.query = {{QStringLiteral("type"), QStringLiteral("getLectures")},
                     {QStringLiteral("username"), AppPrefs::username()},
                     {QStringLiteral("lastTime"), QString::number(lastTime)}};
    const QString url = AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) + QStringLiteral("lecture");
    const QString text = co_await ApiClient::instance().getText(url, options);
    const json answer = mapFrom(ApiClient::decodeResponse(text));
    // The account may change while the request is under way, so this check has to come before the
    // first write.
    if (LectureDao::currentFile() != file)
        throw LectureAccountChanged();

    const auto result = answer.find("result");
    if (result != answer.end() && *result == "no") {
        co_await dao.removeAll();
        co_return QList<LectureItem>();
    }
    // Without a clear yes nothing is written and the stored lectures are given as they are.
    if (result == answer.end() || !resultIsTrue(*result))
        co_return co_await dao.getAll();

    // Stays unset when all_ids is missing or empty, which is distinct from a set that keeps
    // nothing.
    std::optional<QSet<QString>> keep;
    const QStringList allIds = listField(answer, "all_ids");
    if (!allIds.isEmpty()) {
        keep.emplace();
        for (const QString& id : allIds)
            keep->insert(id.trimmed());
    }

    const QStringList ids = listField(answer, "ids");
    const QStringList names = listField(answer, "video_names");
    const QStringList imgPaths = listField(answer, "img_paths");
    const QStringList videoPaths = listField(answer, "video_paths");
    const QStringList durations = listField(answer, "durations");
    const QStringList createTimes = listField(answer, "create_times");
    QList<LectureItem> items;
    // Ids and names are both required, so 3 ids with 2 names give at most 2 items; gaps in the
    // other lists become empty texts.
    const qsizetype count = std::min(ids.size(), names.size());
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // An empty piece names no lecture; storing it would make a row no later sync could ever delete.
        if (ids[i].isEmpty())
            continue;
        bool ok = false;
        const qint64 createTime = itemAt(createTimes, i).trimmed().toLongLong(&ok);
        items.append(
            {ids[i], names[i], itemAt(imgPaths, i), itemAt(videoPaths, i), itemAt(durations, i), ok ? createTime : 0});
    }
    if (ids.size() != names.size())
        qDebug().noquote() << QStringLiteral("[Lecture] %1 ids with %2 names: %3 stored")
                                  .arg(ids.size())
                                  .arg(names.size())
                                  .arg(items.size());

    // Both arguments are moved and must not be used afterwards, which is why the count is logged
    // above.
    co_await dao.applySync(std::move(keep), std::move(items));
    co_return co_await dao.getAll();
}
