/*
 * Holds the feed's list, paging position and player flags, and tells listeners about changes
 * through the single changed signal. Each load remembers the generation it started in;
 * loadFirstPage raises that number, so an answer from an older generation is discarded. Lists pass
 * through withoutBlocked when they arrive and through setVideos when they are stored, which keeps
 * the QML model equal to m_videos. Play reports run detached from the loads.
 */
#include "features/tiktok/tiktok_controller.h"

#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/tiktok/tiktok_api.h"

#include <QDebug>

#include <algorithm>

namespace {

// A lost report changes nothing the member sees.
QCoro::Task<> sendPlay(qint64 videoId, int position)
{
    // Uses no member of the controller, so it needs no guarded() and may finish after the
    // controller is gone.
    try {
        co_await TikTokApi::instance().setPlay(videoId, position);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[TikTok] setPlay failed: %1").arg(QString::fromUtf8(e.what()));
    }
}

} // namespace

TikTokController::TikTokController(QObject* parent)
    : QObject(parent)
    , m_model(this)
{
}

QList<TikTokVideo> TikTokController::withoutBlocked(QList<TikTokVideo> videos)
{
    videos.removeIf([](const TikTokVideo& v) { return AppPrefs::isBlocked(v.username); });
    return videos;
}

// Emits nothing itself; callers set the other fields first and then emit changed once.
void TikTokController::setVideos(QList<TikTokVideo> videos)
{
    m_videos = std::move(videos);
    m_model.setVideos(m_videos);
}

QCoro::Task<> TikTokController::loadFirstPage()
{
    // Raising the number makes earlier loads stale: if two calls take 1 and 2, the answer to 1 is
    // ignored whichever arrives first.
    const quint64 generation = ++m_generation;
    m_state = State::loading;
    m_queryId.clear();
    emit changed();
    try {
        const int firstPage = 1;
        const QString noQueryId;
        const TikTokPageResult result =
            co_await guarded(this, TikTokApi::instance().getPageTikToks(firstPage, noQueryId));
        if (generation == m_generation) {
            m_page = firstPage;
            m_totalPages = result.totalPages;
            m_queryId = result.queryId;
            m_activeIndex = 0;
            setVideos(withoutBlocked(result.videos));
        }
    } catch (const OwnerGone&) {
        // Has to be caught ahead of std::exception, whose handler goes on to use members of a
        // controller that no longer exists.
        throw;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[TikTok] first page failed: %1").arg(QString::fromUtf8(e.what()));
        // A stale failure must not touch the state, which now belongs to the newer load.
        if (generation != m_generation)
            co_return;
        m_state = State::ready;
        m_firstPageFailed = true;
        emit changed();
        co_return;
    }
    if (generation != m_generation)
        co_return;
    m_state = State::ready;
    m_firstPageFailed = false;
    emit changed();
    if (!m_videos.isEmpty())
        reportWatched(0);
}

QCoro::Task<> TikTokController::loadNextPage()
{
    if (m_state != State::ready || m_loadingMore)
        co_return;
    const quint64 generation = m_generation;
    m_loadingMore = true;
    emit changed();
    // After a failed very first load m_page is still 0, so this asks for page 1.
    int next = m_page + 1;
    QString queryId = m_queryId;
    // A total of 0 sets no upper limit. With 3 pages and m_page at 3, next becomes 4 and wraps to
    // 1.
    if (m_totalPages != 0 && next > m_totalPages) {
        // Past the last page the feed starts over, and the server starts a new ordering.
        next = 1;
        queryId.clear();
        m_queryId.clear();
    }
    try {
        const TikTokPageResult result = co_await guarded(this, TikTokApi::instance().getPageTikToks(next, queryId));
        if (generation == m_generation) {
            m_page = next;
            m_totalPages = result.totalPages;
            // An answer without an id keeps the current one, so the following page continues the
            // same ordering.
            if (!result.queryId.isEmpty())
                m_queryId = result.queryId;
            // Appends after a wrap as well, so indexes already in use by the pager stay valid.
            setVideos(m_videos + withoutBlocked(result.videos));
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[TikTok] page %1 failed: %2").arg(next).arg(QString::fromUtf8(e.what()));
    }
    // Reached after success, failure and a discarded answer alike; if it stayed set, no further
    // page could load.
    m_loadingMore = false;
    emit changed();
}

void TikTokController::requestFirstPage() { spawn(loadFirstPage(), QStringLiteral("[TikTok] loadFirstPage")); }

void TikTokController::requestNextPage() { spawn(loadNextPage(), QStringLiteral("[TikTok] loadNextPage")); }

// Stores the index unchecked, so readers must test it against the list, as
// TikTokPageState::hasActive does.
void TikTokController::setActiveIndex(int index)
{
    m_activeIndex = index;
    emit changed();
    if (index >= 0 && index < m_videos.size())
        reportWatched(index);
}

void TikTokController::reportWatched(int index)
{
    spawn(sendPlay(m_videos[index].id, index), QStringLiteral("[TikTok] setPlay"));
}

void TikTokController::toggleMute()
{
    m_muted = !m_muted;
    emit changed();
}

void TikTokController::setTabVisible(bool visible)
{
    if (m_tabVisible == visible)
        return;
    m_tabVisible = visible;
    emit changed();
}

// Shifts the active index by the number of removed videos in front of it: with index 4 and the
// author at 1 and 2, it becomes 2 and still names the same video. If the active video goes too,
// the index falls on the next one kept, or on the last.
void TikTokController::removeVideosOf(const QString& username)
{
    const auto byAuthor = [&username](const TikTokVideo& v) { return v.username == username; };
    // The stored index may lie outside the list, so it is clamped to keep the counted range within
    // its iterators.
    const qsizetype end = std::clamp<qsizetype>(m_activeIndex, 0, m_videos.size());
    const auto before = std::count_if(m_videos.cbegin(), m_videos.cbegin() + end, byAuthor);
    QList<TikTokVideo> kept = m_videos;
    kept.removeIf(byAuthor);
    int index = m_activeIndex - int(before);
    if (index >= kept.size())
        index = kept.isEmpty() ? 0 : int(kept.size() - 1);
    if (index < 0)
        index = 0;
    m_activeIndex = index;
    setVideos(std::move(kept));
    emit changed();
}
