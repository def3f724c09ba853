/*
 * Keeps stories still to be sent and sends them in the background. enqueue() copies local photos
 * into a folder per story and writes a row, or falls back to m_memoryItems when the folder or the
 * row cannot be made. upload() sends one item, commits the answer and deletes the folder.
 * tryUploadPending(), run by the timer and on resume, picks the next item, and onFailed()
 * lengthens the pause and at last sets the item aside. Uploads and attempts capture m_session and
 * the member's name, so that isCurrent() can end them after a change of account.
 */
#include "features/story/story_upload_queue.h"

#include "core/debug_log/log_file.h"
#include "core/errors/error_kind.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/lenient.h"
#include "features/login/account_logout.h"
#include "features/story/story_pending_dao.h"
#include "features/story/story_platform_io.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

#include <qcoro/qcorofuture.h>

namespace {

using json = nlohmann::ordered_json;

qint64 nowMs() { return Clock::instance().nowMs(); }

// "0:00:05.000000", hours without padding.
QString durationText(qint64 ms)
{
    const QLatin1Char zero('0');
    // The last part is microseconds, made from the milliseconds: 3723004 gives "1:02:03.004000".
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000)
        .arg((ms / 60'000) % 60, 2, 10, zero)
        .arg((ms / 1000) % 60, 2, 10, zero)
        .arg((ms % 1000) * 1000, 6, 10, zero);
}

// A failure as the logs give it: its kind and the length of its text, which may echo the story.
QString failureText(std::exception_ptr error)
{
    return QStringLiteral("%1 len=%2").arg(errorKind(error)).arg(errorText(error).size());
}

// An empty value in the server's answer counts as not given, so the value that was sent is kept.
QString textOr(const json& answer, const char* key, const QString& fallback)
{
    const QString value = textAt(answer, key);
    return value.isEmpty() ? fallback : value;
}

// What the copy worker hands back: the photo paths in their order, or the text of the error that
// stopped it. With an error set, paths may be incomplete and is not used.
struct Copies {
    QStringList paths;
    QString error;
};

} // namespace

// The store's methods pass straight on to the database object. They exist so that the queue can be
// given another store through its deps.
QCoro::Task<QList<StoryPendingItem>> StoryQueueStore::queryAll()
{
    co_return co_await StoryPendingDao::instance().queryAll();
}

QCoro::Task<QList<StoryPendingItem>> StoryQueueStore::queryWaiting()
{
    co_return co_await StoryPendingDao::instance().queryWaiting();
}

QCoro::Task<qint64> StoryQueueStore::insert(StoryPendingItem item)
{
    co_return co_await StoryPendingDao::instance().insert(std::move(item));
}

QCoro::Task<> StoryQueueStore::updateRetry(qint64 id, qint64 retryCount, qint64 state)
{
    co_await StoryPendingDao::instance().updateRetry(id, retryCount, state);
}

QCoro::Task<> StoryQueueStore::commitUpload(qint64 pendingRowId, StoryItem stored)
{
    co_await StoryPendingDao::instance().commitUpload(pendingRowId, std::move(stored));
}

QCoro::Task<> StoryQueueStore::remove(qint64 id) { co_await StoryPendingDao::instance().remove(id); }

QString StoryQueueFiles::pendingRoot() { return storyPendingRoot(); }
// The leading :: picks the free function; without it the method would call itself.
void StoryQueueFiles::ensureDir(const QString& path) { ::ensureDir(path); }
QString StoryQueueFiles::copyFileTo(const QString& source, const QString& target)
{
    return ::copyFileTo(source, target);
}
void StoryQueueFiles::deleteDirTree(const QString& path) { ::deleteDirTree(path); }

StoryUploadQueue& StoryUploadQueue::instance()
{
    // Made once and not deleted, so the stop hook registered below can keep using the pointer
    // until the process ends.
    static StoryUploadQueue* queue = [] {
        auto* made = new StoryUploadQueue;
        // The old member's running upload must not reach the next member.
        AccountLogout::instance().addStopHook(made, [made]() -> QCoro::Task<> {
            made->leaveAccount();
            co_return;
        });
        return made;
    }();
    return *queue;
}

StoryUploadQueue::StoryUploadQueue(StoryUploadQueueDeps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    // The defaults are shared by all queues. The queue does not own a store or files object from
    // the deps, so those must outlive it, including any worker that still deletes folders.
    static StoryQueueStore realStore;
    static StoryQueueFiles realFiles;
    m_store = m_deps.store ? m_deps.store : &realStore;
    m_files = m_deps.files ? m_deps.files : &realFiles;
}

StoryUploadQueue::~StoryUploadQueue() { stop(); }

void StoryUploadQueue::start()
{
    if (m_started || m_disposed)
        return;
    // Set before followAccount(), which scans the folders only for a started queue.
    m_started = true;
    // Without a GUI application the cast gives null, and the queue runs on its timer alone.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_lifecycle = connect(app, &QGuiApplication::applicationStateChanged, this,
                              [this](Qt::ApplicationState state) { didChangeAppLifecycleState(state); });
    }
    m_timer =
        Clock::instance().periodic(kTickMs, this, [this] { spawn(tryUploadPending(), QStringLiteral("[Story]")); });
    followAccount(AppPrefs::username());
    // A first attempt at once, not only after the first tick.
    spawn(tryUploadPending(), QStringLiteral("[Story]"));
}

// Can be followed by another start(), unlike dispose(). Leaving the account also ends the session,
// so coroutines that are still waiting find themselves no longer wanted.
void StoryUploadQueue::stop()
{
    m_timer.cancel();
    m_timer = {};
    if (m_started) {
        disconnect(m_lifecycle);
        m_started = false;
    }
    leaveAccount();
}

void StoryUploadQueue::dispose()
{
    stop();
    m_disposed = true;
    disconnect(this, &StoryUploadQueue::changed, nullptr, nullptr);
}

// Clearing the name makes the next followAccount() see a change even when the same member signs in
// again, so that member's folders are scanned once more.
void StoryUploadQueue::leaveAccount()
{
    newSession();
    m_account.clear();
}

// Running work compares its captured number with m_session, so raising it disowns that work
// without having to reach it. The pause and the known reachability belong to the old session and
// start afresh.
void StoryUploadQueue::newSession()
{
    ++m_session;
    m_intervalMs = kFirstIntervalMs;
    m_lastAttemptMs = 0;
    m_reachable.reset();
}

void StoryUploadQueue::followAccount(const QString& user)
{
    if (user == m_account)
        return;
    // Coming from no account needs no new session here: leaveAccount() has already begun one, or
    // nothing has run yet.
    if (!m_account.isEmpty())
        newSession();
    m_account = user;
    if (!user.isEmpty() && m_started)
        spawn(scanFolders(user), QStringLiteral("[Story] folder scan"));
}

// Reads the signed-in name from the preferences and not from m_account, so a change of member is
// noticed even before followAccount() has run.
bool StoryUploadQueue::isCurrent(quint64 session, const QString& user) const
{
    return !m_disposed && session == m_session && !user.isEmpty() && AppPrefs::username() == user;
}

// Only uploads of the current session count. One left over from an earlier member may still be
// running, but it does not hold up the next member's stories.
bool StoryUploadQueue::isBusy() const
{
    return std::any_of(m_inFlight.cbegin(), m_inFlight.cend(), [this](quint64 s) { return s == m_session; });
}

// The pointer leads into m_memoryItems, so it is good only until that list changes and must not be
// kept across a co_await.
StoryPendingItem* StoryUploadQueue::memoryItem(const QString& pendingId)
{
    for (StoryPendingItem& item : m_memoryItems) {
        if (item.pendingId == pendingId)
            return &item;
    }
    return nullptr;
}

// Gives the reason why an item cannot be sent, or an empty text when it can. Server paths are
// taken as they are; a local path must still be a file on disk.
QString StoryUploadQueue::unsendable(const StoryPendingItem& item)
{
    if (item.images.isEmpty())
        return QStringLiteral("no photos");
    for (const QString& path : item.images) {
        if (!StoryApi::isServerImagePath(path) && !QFileInfo(path).isFile())
            return QStringLiteral("a local photo is gone");
    }
    return {};
}

// Builds the member's name, "-" and the milliseconds, the form that scanFolders() looks for. If
// 1000 is taken, 1001 is tried, and so on. m_lastPendingMs keeps two stories of the same
// millisecond apart even when the first has already left the other lists.
QString StoryUploadQueue::uniquePendingId(const QString& user, const QString& root)
{
    qint64 ms = nowMs();
    for (;; ++ms) {
        const QString id = user + QLatin1Char('-') + QString::number(ms);
        const bool taken = m_enqueuing.contains(id) || m_inFlight.contains(id) || memoryItem(id) ||
                           ms == m_lastPendingMs || (!root.isEmpty() && QFileInfo::exists(QDir(root).filePath(id)));
        if (!taken) {
            m_lastPendingMs = ms;
            return id;
        }
    }
}

QCoro::Task<> StoryUploadQueue::tryUploadPending()
{
    const QString user = AppPrefs::username();
    followAccount(user);
    if (user.isEmpty() || m_disposed)
        co_return;
    // Taken before the waits below, so the pause is counted from the start of the attempt.
    const qint64 t = nowMs();
    const qint64 elapsed = t - m_lastAttemptMs;
    // A wall clock set back gives a negative time: the pause counts as passed.
    if (elapsed >= 0 && elapsed < m_intervalMs)
        co_return;
    // The timer can fire again while this coroutine is suspended; m_attempting keeps a second
    // attempt from running beside it.
    if (m_attempting || isBusy())
        co_return;

    m_attempting = true;
    const QPointer<QObject> alive(this);
    const quint64 session = m_session;
    const std::function<bool()> wanted = [this, session, user] { return isCurrent(session, user); };
    try {
        const bool up = co_await guarded(this, reachable(), wanted);
        QList<StoryPendingItem> candidates;
        bool listed = up;
        if (up) {
            try {
                const QList<StoryPendingItem> rows = co_await guarded(this, m_store->queryWaiting(), wanted);
                for (const StoryPendingItem& row : rows) {
                    // Rows of other members may be in the answer and must not be sent under this
                    // member's name.
                    if (row.username == user)
                        candidates << row;
                }
            } catch (const OwnerGone&) {
                throw;
            } catch (...) {
                qWarning().noquote() << "[Story] 查询待发队列失败: " + failureText(std::current_exception());
                // With the list unknown the attempt ends here, for the stories in memory too.
                // m_lastAttemptMs is left alone, so this failure starts no new pause.
                listed = false;
            }
        }
        // Stories in memory come after the rows, so a sendable row goes first.
        if (listed) {
            for (const StoryPendingItem& item : std::as_const(m_memoryItems)) {
                if (item.state == StoryPendingItem::kWaiting && item.username == user)
                    candidates << item;
            }
        }
        // An enqueue or a manual retry may have started an upload while this attempt waited.
        if (listed && !candidates.isEmpty() && !isBusy()) {
            // Set only when there is something to send. An empty queue or an unreachable server
            // starts no pause, and the next tick may look again.
            m_lastAttemptMs = t;
            // Walks on until one item can be sent and stops there, so an attempt starts at most
            // one upload. Items that cannot be sent are set aside on the way and do not block
            // those behind them.
            for (StoryPendingItem& candidate : candidates) {
                if (m_inFlight.contains(candidate.pendingId) || isHeld(candidate))
                    continue;
                // An item still marked waiting although its tries are used up is set aside here
                // without another upload.
                if (candidate.retryCount >= kSetAsideAt) {
                    co_await guarded(this, updateRetry(candidate, StoryPendingItem::kSetAside), wanted);
                    continue;
                }
                const QString why = unsendable(candidate);
                if (!why.isEmpty()) {
                    co_await guarded(this, setAside(candidate, why), wanted);
                    continue;
                }
                // Asked again because setting items aside may have suspended this coroutine, and
                // another upload may have begun meanwhile.
                if (!isBusy())
                    spawn(upload(candidate), QStringLiteral("[Story] upload"));
                break;
            }
        }
    } catch (const OwnerGone&) {
        // With the queue still alive, only the account or the session has changed. The code then
        // goes on to clear m_attempting, without which later attempts would stop at the check
        // above. With the queue gone, no member may be touched.
        if (!alive)
            throw;
    }
    m_attempting = false;
}

// Asks the network at most once per kReachableKeptMs and keeps a "no" as well as a "yes". A new
// session, a manual retry or a resume forgets the answer.
QCoro::Task<bool> StoryUploadQueue::reachable()
{
    const qint64 t = nowMs();
    // An answer dated later than now means that the clock was set back, so it is not used.
    if (m_reachable && t >= m_reachableAtMs && t - m_reachableAtMs < kReachableKeptMs)
        co_return *m_reachable;
    const QString host = AppPrefs::serverHostOrDefault();
    QCoro::Task<bool> probe = m_deps.hasNetwork ? m_deps.hasNetwork(host) : hasNetwork(host);
    const bool up = co_await guarded(this, std::move(probe));
    m_reachable = up;
    m_reachableAtMs = t;
    co_return up;
}

// Sends one item and brings the queue up to date with the outcome. The item comes by value because
// the caller's list may be gone after the first suspension. The checks are made again here, since
// enqueue() and retryNow() come without those of tryUploadPending().
QCoro::Task<> StoryUploadQueue::upload(StoryPendingItem item)
{
    const QString pendingId = item.pendingId;
    const QString user = item.username;
    const quint64 session = m_session;
    if (m_inFlight.contains(pendingId) || !isCurrent(session, user) || isHeld(item))
        co_return;
    const QString why = unsendable(item);
    if (!why.isEmpty()) {
        co_await setAside(item, why);
        co_return;
    }
    // There is no suspension between the check for pendingId above and this insert, so two calls
    // cannot both send the same story.
    m_inFlight.insert(pendingId, session);
    m_inFlightStories.insert(pendingId, item.storyId);
    const QPointer<QObject> alive(this);
    const std::function<bool()> wanted = [this, session, user] { return isCurrent(session, user); };
    const qint64 startedAt = nowMs();
    logToFile(QStringLiteral("[Story] 补发开始 pending=%1 images=%2 storyId=%3 retry=%4")
                  .arg(pendingId)
                  .arg(item.images.size())
                  .arg(item.storyId)
                  .arg(item.retryCount));

    // Carried out of the handler because C++ does not allow co_await inside a catch block, and
    // onFailed() has to be awaited.
    std::exception_ptr error;
    try {
        StoryUpload story;
        story.content = item.content;
        story.images = item.images;
        story.pendingId = pendingId;
        story.storyTime = item.storyTime;
        story.username = user;
        // An id from 1 up marks an edit of a story the server already has, which goes with its id
        // and times. A new story has 0 here and is sent without them.
        if (item.storyId >= 1) {
            story.storyId = item.storyId;
            story.createTime = item.createTime;
            story.editTime = item.editTime;
        }
        QCoro::Task<json> sending =
            m_deps.upload ? m_deps.upload(std::move(story)) : StoryApi::instance().addStoryFromWeb(std::move(story));
        const json answer = co_await guarded(this, std::move(sending), wanted);

        bool numeric = false;
        qint64 newId = textAt(answer, "story_id").toLongLong(&numeric, 10);
        // An answer without a whole number as its id is stored with id 0.
        if (!numeric)
            newId = 0;
        const auto sentTime = answer.find("story_time");
        logToFile(QStringLiteral("[Story] 提交 story_time=%1 → 服务端返回 story_time=%2 story_id=%3")
                      .arg(item.storyTime, sentTime == answer.end() || sentTime->is_null() ? QStringLiteral("null")
                                                                                           : textFrom(*sentTime))
                      .arg(newId));

        StoryItem stored;
        stored.storyId = newId;
        stored.username = textOr(answer, "username", user);
        stored.content = textOr(answer, "content", item.content);
        stored.storyTime = textOr(answer, "story_time", item.storyTime);
        stored.createTime = textOr(answer, "create_time", item.createTime);
        stored.editTime = textOr(answer, "edit_time", item.editTime);
        // Without a fallback, unlike the fields above: the item's own paths may lead into the
        // folder that is deleted below.
        stored.photos = textAt(answer, "photos");

        // The server has it: from here the outcome is this member's, whoever signs in meanwhile.
        const bool inMemory = memoryItem(pendingId) != nullptr;
        // A story in memory passes 0 because its id is only a place in the list and could equal
        // the row id of another story. If the commit throws, the lines below are skipped and the
        // story stays queued.
        co_await guarded(this, m_store->commitUpload(inMemory ? 0 : item.id, stored));
        m_memoryItems.removeIf([&pendingId](const StoryPendingItem& m) { return m.pendingId == pendingId; });
        // After the commit: a kill in between leaves a folder without a row, which the restart scan removes.
        const QString folder = folderOf(pendingId);
        if (!folder.isEmpty()) {
            // The worker gets copies of the pointer and the path and does not use this, as the
            // queue may be destroyed while the folder is being deleted.
            StoryQueueFiles* files = m_files;
            QFuture<void> removal = QtConcurrent::run([files, folder] { files->deleteDirTree(folder); });
            co_await removal;
            ensureAlive(alive);
        }
        const qint64 took = nowMs() - startedAt;
        qInfo().noquote() << QStringLiteral("补发成功 pending=%1 story_id=%2").arg(pendingId).arg(newId);
        logToFile(
            QStringLiteral("[Story] 补发成功 pending=%1 story_id=%2 耗时=%3ms").arg(pendingId).arg(newId).arg(took));
        // The success clears the longer pause of earlier failures, but the next story still waits
        // for the first interval.
        m_lastAttemptMs = nowMs();
        m_intervalMs = kFirstIntervalMs;
        emit changed();
    } catch (const OwnerGone&) {
        if (!alive)
            throw;
        // The member left or the queue stopped: nothing is written; the story stays queued for its member.
    } catch (...) {
        error = std::current_exception();
    }
    // A failure that comes in after the member has left is not counted against the story.
    if (error && isCurrent(session, user)) {
        try {
            co_await onFailed(item, error, nowMs() - startedAt);
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            // Without this an error from onFailed() would leave the story marked as in flight, and
            // isBusy() would stay true for the session.
            endFlight(pendingId, session);
            throw;
        }
    }
    endFlight(pendingId, session);
}

// Takes the entry away only when it carries the caller's session, so a late upload cannot clear
// the mark of another session.
void StoryUploadQueue::endFlight(const QString& pendingId, quint64 session)
{
    if (m_inFlight.value(pendingId) != session)
        return;
    m_inFlight.remove(pendingId);
    m_inFlightStories.remove(pendingId);
}

// The result goes to deleteDirTree(), so a name that is not plain gives an empty text, as does a
// root that cannot be found. Callers must skip the deletion then.
QString StoryUploadQueue::folderOf(const QString& pendingId) const
{
    if (!isPlainPendingName(pendingId))
        return {};
    try {
        return QDir(m_files->pendingRoot()).filePath(pendingId);
    } catch (...) {
        return {};
    }
}

QCoro::Task<> StoryUploadQueue::onFailed(StoryPendingItem item, std::exception_ptr error, qint64 elapsedMs)
{
    const QString failure = failureText(error);
    qInfo().noquote() << QStringLiteral("补发失败 pending=%1 retry=%2 interval=%3 error=%4")
                             .arg(item.pendingId)
                             .arg(item.retryCount)
                             .arg(durationText(m_intervalMs), failure);
    logToFile(QStringLiteral("[Story] 补发失败 pending=%1 retry=%2 interval=%3s 耗时=%4ms images=%5 error=%6")
                  .arg(item.pendingId)
                  .arg(item.retryCount)
                  .arg(m_intervalMs / 1000)
                  .arg(elapsedMs)
                  .arg(item.images.size())
                  .arg(failure));
    // The count includes the try that has just failed. The item stays waiting below kSetAsideAt
    // and is set aside when it reaches it.
    item.retryCount += 1;
    const qint64 state = item.retryCount < kSetAsideAt ? StoryPendingItem::kWaiting : StoryPendingItem::kSetAside;
    co_await guarded(this, updateRetry(item, state));
    m_lastAttemptMs = nowMs();
    // Starting from kFirstIntervalMs, the pause is twice that after one failure and four times
    // after two, up to kMaxIntervalMs.
    m_intervalMs = std::min(m_intervalMs * 2, kMaxIntervalMs);
}

// Writes the count and state to wherever the item lives, in memory or in the store. item is a
// reference that is used across a suspension, so the caller has to await this call and keep the
// item alive.
QCoro::Task<> StoryUploadQueue::updateRetry(StoryPendingItem& item, qint64 state)
{
    item.state = state;
    if (StoryPendingItem* kept = memoryItem(item.pendingId)) {
        kept->retryCount = item.retryCount;
        kept->state = state;
        co_return;
    }
    // Only into the file of the member it belongs to.
    if (AppPrefs::username() != item.username)
        co_return;
    try {
        co_await guarded(this, m_store->updateRetry(item.id, item.retryCount, state));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // Logged and not passed on: the row keeps its old values, and the caller goes on with its
        // pause or its next item.
        qWarning().noquote() << "[Story] 更新待发状态失败: " + failureText(std::current_exception());
    }
}

// Leaves the retry count as it is and changes only the state. The story is not deleted and can
// still be sent through retryNow().
QCoro::Task<> StoryUploadQueue::setAside(StoryPendingItem item, const QString& why)
{
    logToFile(QStringLiteral("[Story] 搁置 pending=%1 reason=%2").arg(item.pendingId, why));
    co_await guarded(this, updateRetry(item, StoryPendingItem::kSetAside));
}

QCoro::Task<> StoryUploadQueue::retryNow(QString pendingId)
{
    if (m_inFlight.contains(pendingId))
        co_return;
    const QString user = AppPrefs::username();
    followAccount(user);
    if (user.isEmpty() || m_disposed)
        co_return;
    const quint64 session = m_session;
    const std::function<bool()> wanted = [this, session, user] { return isCurrent(session, user); };
    std::optional<StoryPendingItem> found;
    try {
        // Asks for all rows, because the stories worth a manual retry include those set aside,
        // which are not among the waiting ones.
        const QList<StoryPendingItem> rows = co_await guarded(this, m_store->queryAll(), wanted);
        for (const StoryPendingItem& row : rows) {
            if (row.pendingId == pendingId && row.username == user)
                found = row;
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // A failed query is no reason to give up, as the story may be one of those in memory.
        qWarning().noquote() << "[Story] 手动重试查询失败: " + failureText(std::current_exception());
    }
    if (!found) {
        if (const StoryPendingItem* kept = memoryItem(pendingId); kept && kept->username == user)
            found = *kept;
    }
    // Asked a second time, since an attempt may have started this very story during the query.
    if (!found || m_inFlight.contains(pendingId))
        co_return;
    if (found->state == StoryPendingItem::kSetAside) {
        // With the old count a set-aside story would go back to being set aside at the next
        // failure. A story that is still waiting keeps its count.
        found->retryCount = 0;
        co_await guarded(this, updateRetry(*found, StoryPendingItem::kWaiting), wanted);
    }
    m_intervalMs = kFirstIntervalMs;
    m_lastAttemptMs = 0;
    m_reachable.reset();
    logToFile(QStringLiteral("[Story] 手动重试 pending=") + pendingId);
    // Does not ask isBusy(), so a manual retry may run beside the upload of another story.
    spawn(upload(*found), QStringLiteral("[Story] retry"));
}

// Returns once the story is queued, without waiting for the upload. A missing folder or a failed
// insert only moves the story to memory, while a photo that cannot be copied fails the call and
// leaves nothing behind in the queue.
QCoro::Task<StoryPendingItem> StoryUploadQueue::enqueue(StoryDraft draft)
{
    if (draft.images.isEmpty())
        throw std::logic_error("images is empty");
    const QString user = AppPrefs::username();
    followAccount(user);
    const QPointer<QObject> alive(this);

    QString root;
    try {
        root = m_files->pendingRoot();
    } catch (...) {
        // ensureDir has logged why; the folder of this story says it below.
    }
    StoryPendingItem item;
    item.pendingId = uniquePendingId(user, root);
    item.username = user;
    item.content = draft.content;
    item.storyTime = draft.storyTime;
    item.storyId = draft.storyId.value_or(0);
    item.createTime = draft.createTime.value_or(QString());
    item.editTime = draft.editTime.value_or(QString());
    item.createTimeDb = Clock::instance().nowLocal().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString pendingId = item.pendingId;
    // Marks the folder as in use before it exists. Until the row is written, this is what keeps
    // scanFolders() from taking it for an orphan.
    m_enqueuing.insert(pendingId);
    // An enqueue may begin and end between a scan's query and its look at the result. It is then
    // neither in the rows nor in m_enqueuing, so the scan needs this second record.
    if (m_scansRunning > 0)
        m_queuedDuringScan.insert(pendingId);

    QString folder;
    try {
        if (root.isEmpty() || !isPlainPendingName(pendingId))
            throw std::runtime_error("no pending folder");
        folder = QDir(root).filePath(pendingId);
        m_files->ensureDir(folder);
    } catch (...) {
        logToFile(QStringLiteral("[Story] 待发目录不可写，改为直接上传（本次不落盘）: ") +
                  failureText(std::current_exception()));
        // An empty folder from here on means that nothing was put on disk: the photos keep their
        // own paths and the story goes to memory.
        folder.clear();
    }

    std::exception_ptr error;
    bool inMemory = folder.isEmpty();
    try {
        StoryQueueFiles* files = m_files;
        const QStringList images = draft.images;
        // Copies run on a worker: nine large pictures would hold up the window.
        QFuture<Copies> copying = QtConcurrent::run([files, images, folder] {
            Copies copies;
            try {
                for (qsizetype i = 0; i < images.size(); ++i) {
                    const QString& path = images[i];
                    // Copies are named by their place in the draft. A server path followed by a
                    // local photo gives the server path and "1.jpg", and there is no "0.jpg".
                    if (folder.isEmpty() || StoryApi::isServerImagePath(path))
                        copies.paths << path;
                    else
                        copies.paths << files->copyFileTo(
                            path, QDir(folder).filePath(QString::number(i) + QStringLiteral(".jpg")));
                }
            } catch (const std::exception& e) {
                // Errors travel back as text in the result and are thrown again after the wait, on
                // the queue's own side.
                copies.error = QString::fromUtf8(e.what());
            } catch (...) {
                copies.error = QStringLiteral("unknown error");
            }
            return copies;
        });
        const Copies copies = co_await copying;
        ensureAlive(alive);
        if (!copies.error.isEmpty())
            throw std::runtime_error(copies.error.toStdString());
        item.images = copies.paths;

        if (!inMemory && AppPrefs::username() != user) {
            // The member left meanwhile: the next member's file is no place for this story.
            logToFile(QStringLiteral("[Story] 待发记录落库失败，改为内存队列: the account changed"));
            inMemory = true;
        } else if (!inMemory) {
            try {
                item.id = co_await guarded(this, m_store->insert(item));
            } catch (const OwnerGone&) {
                throw;
            } catch (...) {
                logToFile(QStringLiteral("[Story] 待发记录落库失败，改为内存队列: ") +
                          failureText(std::current_exception()));
                // The photos copied so far are kept and used. Only the record is in memory, so it
                // lasts no longer than the process.
                inMemory = true;
            }
        }
        if (inMemory) {
            // A place in the list counted from 1, not a row id; dropEditsOf() numbers the list
            // anew after removals.
            item.id = m_memoryItems.size() + 1;
            m_memoryItems.append(item);
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    // Only now, when the row or the entry in memory vouches for the folder, or the story has
    // failed.
    m_enqueuing.remove(pendingId);
    if (error) {
        if (!folder.isEmpty())
            m_files->deleteDirTree(folder);
        std::rethrow_exception(error);
    }

    qInfo().noquote() << QStringLiteral("故事已入队 pending=%1 images=%2").arg(pendingId).arg(item.images.size());
    m_lastAttemptMs = 0;
    m_intervalMs = kFirstIntervalMs;
    // When another upload is running, the story waits for a later attempt. The pause was cleared
    // above, so that attempt is not put off by it.
    if (!isBusy())
        spawn(upload(item), QStringLiteral("[Story] upload"));
    emit changed();
    co_return item;
}

// Returns when no upload of the session is running or when kIdleWaitMs is over, without saying
// which. A caller that needs to know has to ask isBusy().
QCoro::Task<> StoryUploadQueue::waitIdle()
{
    const QPointer<QObject> alive(this);
    const qint64 deadline = nowMs() + kIdleWaitMs;
    while (isBusy() && nowMs() < deadline) {
        co_await Clock::instance().sleep(kIdlePollMs);
        ensureAlive(alive);
    }
}

QCoro::Task<QList<StoryPendingItem>> StoryUploadQueue::allPending()
{
    const QString user = AppPrefs::username();
    QList<StoryPendingItem> all;
    if (user.isEmpty())
        co_return all;
    const QList<StoryPendingItem> rows = co_await guarded(this, m_store->queryAll());
    for (const StoryPendingItem& row : rows) {
        if (row.username == user)
            all << row;
    }
    // Stories in memory follow the rows, whatever their times. Their ids count from 1 and may
    // equal row ids, so pendingId is what tells items apart.
    for (const StoryPendingItem& kept : std::as_const(m_memoryItems)) {
        if (kept.username == user)
            all << StoryPendingItem(kept);
    }
    co_return all;
}

QCoro::Task<> StoryUploadQueue::holdEditsOf(qint64 storyId)
{
    if (storyId < 1)
        co_return;
    // Counted before the wait, so that no new upload of this story can start while a running one
    // is being waited for. Holds are counted, and each needs its own releaseEditsOf().
    ++m_heldStories[storyId];
    const QPointer<QObject> alive(this);
    // An upload ends by its own time limits; there is no point in deleting before it did.
    while (std::any_of(m_inFlightStories.cbegin(), m_inFlightStories.cend(),
                       [storyId](qint64 id) { return id == storyId; })) {
        co_await Clock::instance().sleep(kIdlePollMs);
        ensureAlive(alive);
    }
}

void StoryUploadQueue::releaseEditsOf(qint64 storyId)
{
    const auto it = m_heldStories.find(storyId);
    if (it == m_heldStories.end())
        return;
    // Two holds and one release leave a count of 1, and the story stays held. The entry goes when
    // the count reaches 0.
    if (--it.value() <= 0)
        m_heldStories.erase(it);
}

// Removes the member's queued edits of one story and returns how many went. Edits in flight are
// left alone, so holdEditsOf() should have been awaited first.
QCoro::Task<int> StoryUploadQueue::dropEditsOf(qint64 storyId)
{
    const QString user = AppPrefs::username();
    if (storyId < 1 || user.isEmpty())
        co_return 0;
    const QPointer<QObject> alive(this);
    QStringList dropped;
    const QList<StoryPendingItem> rows = co_await guarded(this, m_store->queryAll());
    for (const StoryPendingItem& row : rows) {
        if (row.username != user || row.storyId != storyId || m_inFlight.contains(row.pendingId))
            continue;
        co_await guarded(this, m_store->remove(row.id));
        dropped << row.pendingId;
    }
    const qsizetype kept = m_memoryItems.size();
    m_memoryItems.removeIf([&](const StoryPendingItem& m) {
        const bool drop = m.username == user && m.storyId == storyId && !m_inFlight.contains(m.pendingId);
        if (drop)
            dropped << m.pendingId;
        return drop;
    });
    if (m_memoryItems.size() != kept) {
        // Closes the gaps in the numbering, so that the next enqueue, which takes size + 1, does
        // not repeat an id.
        for (qsizetype i = 0; i < m_memoryItems.size(); ++i)
            m_memoryItems[i].id = i + 1;
    }
    if (dropped.isEmpty())
        co_return 0;
    // The folders go after the records. If the process ends in between, they have no owner and the
    // next scan removes them.
    QStringList folders;
    for (const QString& pendingId : std::as_const(dropped)) {
        const QString folder = folderOf(pendingId);
        if (!folder.isEmpty())
            folders << folder;
    }
    StoryQueueFiles* files = m_files;
    QFuture<void> removal = QtConcurrent::run([files, folders] {
        for (const QString& folder : folders)
            files->deleteDirTree(folder);
    });
    co_await removal;
    ensureAlive(alive);
    logToFile(QStringLiteral("[Story] 删除故事的待发编辑 story_id=%1 count=%2").arg(storyId).arg(dropped.size()));
    emit changed();
    co_return int(dropped.size());
}

void StoryUploadQueue::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || !m_started)
        return;
    // The network may have changed while the app was in the background, so the old answer is
    // dropped and the pause skipped. The interval itself stays as long as earlier failures made
    // it.
    m_reachable.reset();
    m_lastAttemptMs = 0;
    spawn(tryUploadPending(), QStringLiteral("[Story] resume"));
}

// Deletes folders of this member that no story owns. The folders are listed first and the rows
// read afterwards, so a story queued after the listing is not among the names. If the rows cannot
// be read, nothing is deleted.
QCoro::Task<> StoryUploadQueue::scanFolders(QString user)
{
    // Scans can overlap after a change of account. Only the first one clears the set, because
    // another that is still running may need its names.
    if (m_scansRunning == 0)
        m_queuedDuringScan.clear();
    ++m_scansRunning;
    const QPointer<QObject> alive(this);
    const quint64 session = m_session;
    const std::function<bool()> wanted = [this, session, user] { return isCurrent(session, user); };
    try {
        const QString root = m_files->pendingRoot();
        // The member's own folders only: its name, "-" and the enqueue's milliseconds.
        const QRegularExpression own(QStringLiteral("^") + QRegularExpression::escape(user) +
                                     QStringLiteral("-[0-9]+$"));
        QFuture<QStringList> listing = QtConcurrent::run([root, own] {
            QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
            names.removeIf([&own](const QString& name) { return !own.match(name).hasMatch(); });
            return names;
        });
        const QStringList names = co_await listing;
        ensureAlive(alive);
        // The listing was awaited without guarded(), so the change of account has to be checked
        // here.
        if (!names.isEmpty() && wanted()) {
            const QList<StoryPendingItem> rows = co_await guarded(this, m_store->queryAll(), wanted);
            QSet<QString> owned = m_enqueuing + m_queuedDuringScan;
            for (const StoryPendingItem& row : rows)
                owned.insert(row.pendingId);
            for (const StoryPendingItem& kept : std::as_const(m_memoryItems))
                owned.insert(kept.pendingId);
            // An upload may have committed and lost its row already while its folder is still
            // there. It deletes that folder itself.
            for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it)
                owned.insert(it.key());
            QStringList orphans;
            for (const QString& name : names) {
                if (!owned.contains(name))
                    orphans << QDir(root).filePath(name);
            }
            if (!orphans.isEmpty()) {
                StoryQueueFiles* files = m_files;
                QFuture<void> removal = QtConcurrent::run([files, orphans] {
                    for (const QString& path : orphans)
                        files->deleteDirTree(path);
                });
                co_await removal;
                ensureAlive(alive);
                qInfo().noquote() << QStringLiteral("[Story] 清理无主目录 %1 个").arg(orphans.size());
            }
        }
    } catch (const OwnerGone&) {
        // A change of account only ends the scan, and the counter below still has to go down. With
        // the queue gone there is no counter left to touch.
        if (!alive)
            throw;
    } catch (...) {
        qWarning().noquote() << "[Story] 清理目录失败: " + failureText(std::current_exception());
    }
    --m_scansRunning;
}
