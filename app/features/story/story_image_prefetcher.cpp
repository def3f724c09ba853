/*
 * Fetches a story list's first images ahead of their display. urlsOf() picks at most 10 × 2 = 20
 * addresses, prefetch() puts them in one shared queue, and the workers draw from it until it is
 * empty. The queue has no lock: the workers have to share one thread, where they switch only while
 * awaiting.
 */
#include "features/story/story_image_prefetcher.h"

#include "core/config/app_config.h"
#include "core/network/disk_image_cache.h"
#include "core/network/network_monitor.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"

#include <QPointer>

#include <vector>

StoryImagePrefetcher& StoryImagePrefetcher::instance()
{
    static StoryImagePrefetcher* prefetcher = new StoryImagePrefetcher;
    return *prefetcher;
}

StoryImagePrefetcher::StoryImagePrefetcher(StoryPrefetchDeps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
}

QStringList StoryImagePrefetcher::urlsOf(const QList<StoryItem>& stories, const QString& host)
{
    QStringList urls;
    // The limit counts positions, not hits: a pending story among the first ten uses up its place,
    // and the eleventh does not move up.
    for (qsizetype i = 0; i < stories.size() && i < kStories; ++i) {
        const StoryItem& story = stories[i];
        if (story.isPending)
            continue;
        const QStringList photos = story.photoList();
        for (qsizetype j = 0; j < photos.size() && j < kPhotosEach; ++j) {
            const QString entry = photos[j].trimmed();
            if (entry.isEmpty() || entry.startsWith(QLatin1String("blob:")))
                continue;
            urls << AppConfig::resourceUrl(host, entry);
        }
    }
    return urls;
}

QCoro::Task<> StoryImagePrefetcher::prefetch(QList<StoryItem> stories)
{
    const bool online = m_deps.online ? m_deps.online() : NetworkMonitor::instance()->online();
    if (m_running || stories.isEmpty() || !online)
        co_return;
    const QStringList urls = urlsOf(stories, AppPrefs::serverHostOrDefault());
    if (urls.isEmpty())
        co_return;
    m_running = true;
    // The prefetcher may be destroyed while the workers are waiting, so m_running is reset only if
    // it still exists. The workers hold their own fetch function and a share of the queue, and
    // need no member.
    const QPointer<QObject> alive(this);
    auto queue = std::make_shared<QStringList>(urls);
    // Tasks start at once: the three run side by side and are awaited in turn.
    std::vector<QCoro::Task<>> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(work(m_deps.fetch, queue));
    for (QCoro::Task<>& worker : workers)
        co_await std::move(worker);
    if (alive)
        m_running = false;
}

QCoro::Task<> StoryImagePrefetcher::work(std::function<QCoro::Task<>(QString)> fetch,
                                         std::shared_ptr<QStringList> queue)
{
    while (!queue->isEmpty()) {
        // Taken out before the wait, so no other worker gets the same entry.
        const QString url = queue->takeFirst();
        try {
            QCoro::Task<> fetching = fetch ? fetch(url) : prefetchImage(url);
            co_await std::move(fetching);
        } catch (...) {
            // A photo that cannot be fetched now loads when it is shown.
        }
    }
}
