/*
 * Keeps videos on disk and fills that store in the background. A player asks prepareVideoPlayback,
 * which gives the local path or starts a warm job and leaves this playback to the network. The job
 * asks the gate, waits for a download slot, writes a ".part" file and renames it to the entry's
 * name, so a download in progress is not taken for an entry. Settings, slots and the table of
 * running jobs are shared by all calls; the table has no lock, so the calls belong on one thread.
 */
#include "core/network/video_cache_io.h"

#include "core/network/cache_folder.h"
#include "core/network/download_slots.h"
#include "core/network/http_download.h"
#include "core/network/network_log.h"
#include "core/network/network_monitor.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/connectivity.h"
#include "core/utils/app_folders.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/shared_job.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <map>
#include <memory>

namespace {

constexpr int kAttempts = 3;
constexpr int kParallelDownloads = 2;
constexpr qint64 kDefaultRetryBaseMs = 3000;
constexpr HttpDownload::Limits kVideoDownloadLimits{15'000, 600'000};

// A running job reads these afresh at each use, so a new downloader or delay takes effect from its
// next attempt.
struct Settings {
    VideoWarmGate gate = defaultVideoWarmGate;
    VideoCacheDownloader downloader = httpVideoCacheDownloader;
    qint64 retryBaseMs = kDefaultRetryBaseMs;
};

Settings& settings()
{
    static Settings s;
    return s;
}

DownloadSlots& downloadSlots()
{
    static DownloadSlots pool(kParallelDownloads);
    return pool;
}

// Holds unfinished jobs by URL: warmVideoCache adds them and runWarmJob takes them out.
std::map<QString, std::shared_ptr<SharedJob<>>>& runningJobs()
{
    static std::map<QString, std::shared_ptr<SharedJob<>>> jobs;
    return jobs;
}

QString entryPathOf(const QString& url)
{
    return videoCacheFolder() + QLatin1Char('/') + CacheFolder::keyOf(url) + videoCacheExtensionOf(url);
}

QCoro::Task<bool> downloadIntoCache(QString url)
{
    const QString entry = entryPathOf(url);
    if (!CacheFolder::presentFile(entry).isEmpty())
        co_return true;
    CacheFolder::ensure(videoCacheFolder());
    const QString partial = entry + QStringLiteral(".part");
    for (int attempt = 1;; ++attempt) {
        co_await downloadSlots().take();
        // C++ forbids co_await inside a catch block, so the failure is carried out in this string
        // and the wait comes after the handlers.
        QString error;
        try {
            co_await settings().downloader(url, partial);
            if (CacheFolder::presentFile(partial).isEmpty())
                throw DownloadError(QStringLiteral("空响应"));
            if (!CacheFolder::replace(partial, entry))
                throw DownloadError(QStringLiteral("cannot rename ") + partial);
            CacheFolder::startTrim(videoCacheFolder());
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        if (!error.isEmpty()) {
            QFile::remove(partial);
            // The URL and the error go in through one arg call: with chained calls, a "%3A" inside
            // the URL would have its "%3" taken for the error's place.
            if (attempt == kAttempts)
                qCInfo(lcNetwork).noquote()
                    << QStringLiteral("[VideoCache] 预取失败 %1 次，放弃 %2: %3").arg(kAttempts).arg(url, error);
        }
        // The slot goes back before the retry wait, so a failing URL does not hold up others while
        // it sleeps.
        downloadSlots().giveBack();
        if (error.isEmpty())
            co_return true;
        if (attempt == kAttempts)
            co_return false;
        // The delay doubles: with a base of 3000, 3000 << 0 waits 3000 ms after the first failure
        // and 3000 << 1 waits 6000 ms after the second; the third has returned above.
        const qint64 wait = settings().retryBaseMs << (attempt - 1);
        qCInfo(lcNetwork).noquote()
            << QStringLiteral("[VideoCache] 第 %1 次预取失败，%2ms 后重试 %3").arg(attempt).arg(wait).arg(url);
        co_await Clock::instance().sleep(wait);
    }
}

QCoro::Task<> runWarmJob(QString url)
{
    try {
        if (co_await settings().gate())
            co_await downloadIntoCache(url);
    } catch (const std::exception& e) {
        qCInfo(lcNetwork).noquote()
            << QStringLiteral("[VideoCache] 预取异常 %1: %2").arg(url, QString::fromUtf8(e.what()));
    } catch (...) {
        qCInfo(lcNetwork).noquote() << QStringLiteral("[VideoCache] 预取异常 %1: unknown error").arg(url);
    }
    // Reached after a refusal, a failure or a success alike, since the handlers swallow what was
    // raised; a later call can then start a new job.
    runningJobs().erase(url);
}

} // namespace

VideoWarmGate& videoWarmGate() { return settings().gate; }
VideoCacheDownloader& videoCacheDownloader() { return settings().downloader; }
qint64& videoWarmRetryBaseMs() { return settings().retryBaseMs; }
void resetVideoCacheSettings() { settings() = Settings{}; }

QString videoCacheFolder() { return AppFolders::applicationSupport() + QStringLiteral("/video_cache"); }

QString videoCacheExtensionOf(const QString& url)
{
    static const QRegularExpression allowed(QStringLiteral("^\\.[a-z0-9]{2,5}$"));
    const QUrl parsed(url);
    // The query is not part of the path, so "/v/a.WebM?t=1" gives ".webm". In "/v.1/clip" the last
    // dot starts ".1/clip", which the pattern rejects, so the answer is ".mp4".
    const QString path = parsed.isValid() ? parsed.path() : QString();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral(".mp4");
    const QString extension = path.mid(dot).toLower();
    return allowed.match(extension).hasMatch() ? extension : QStringLiteral(".mp4");
}

std::optional<QString> cachedVideoPathOf(const QString& url)
{
    const QString path = CacheFolder::presentFile(entryPathOf(url));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> prepareVideoPlayback(const QString& url)
{
    const std::optional<QString> path = cachedVideoPathOf(url);
    if (!path) {
        qCInfo(lcNetwork).noquote() << QStringLiteral("[VideoCache] 未命中，网络播放并后台落盘 ") + url;
        spawn(warmVideoCache(url), QStringLiteral("[VideoCache] warm"));
        return std::nullopt;
    }
    // A fresh time stamp keeps a video in use away from the trim.
    QFile file(*path);
    // ReadWrite leaves the content whole, where WriteOnly alone would truncate it. A failed open
    // only skips the time stamp; the path is still returned.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs(), Qt::UTC),
                         QFileDevice::FileModificationTime);
    qCInfo(lcNetwork).noquote() << QStringLiteral("[VideoCache] 命中本地 %1 -> %2").arg(url, *path);
    return path;
}

QCoro::Task<> warmVideoCache(QString url)
{
    if (url.isEmpty() || url.startsWith(QStringLiteral("blob:")))
        co_return;
    auto& jobs = runningJobs();
    std::shared_ptr<SharedJob<>> job;
    if (auto it = jobs.find(url); it != jobs.end()) {
        job = it->second;
    } else {
        job = SharedJob<>::start(runWarmJob(url));
        // A job that ended at once (gate said no) has already removed nothing: record only a running one.
        if (!job->isDone())
            jobs[url] = job;
    }
    // The local pointer keeps the job alive for its waiters after runWarmJob has taken it out of
    // the table.
    co_await job->wait();
}

void discardCachedVideo(const QString& url)
{
    const QString entry = entryPathOf(url);
    QFile::remove(entry);
    QFile::remove(entry + QStringLiteral(".part"));
    qCInfo(lcNetwork).noquote() << QStringLiteral("[VideoCache] 已丢弃损坏缓存 ") + url;
}

void clearVideoCache() { CacheFolder::remove(videoCacheFolder()); }

qint64 videoCacheSize() { return CacheFolder::sizeOf(videoCacheFolder()); }

QCoro::Task<bool> defaultVideoWarmGate()
{
    if (!NetworkMonitor::instance()->online()) {
        qCInfo(lcNetwork).noquote() << QStringLiteral("[VideoCache] 离线，跳过预取");
        co_return false;
    }
    // Doubt allows the download: a missing plug-in, a check that raises and the status Unknown
    // give true; from here on only Offline refuses.
    auto* connectivity = PluginRegistry::get<Connectivity>();
    if (!connectivity)
        co_return true;
    Connectivity::Status status = Connectivity::Status::Unknown;
    try {
        status = co_await connectivity->check();
    } catch (...) {
        co_return true;
    }
    if (status == Connectivity::Status::Offline) {
        qCInfo(lcNetwork).noquote() << QStringLiteral("[VideoCache] 无网络链路，跳过预取");
        co_return false;
    }
    co_return true;
}

QCoro::Task<> httpVideoCacheDownloader(QString url, QString file)
{
    co_await HttpDownload::toFile(QUrl(url), file, kVideoDownloadLimits);
}
