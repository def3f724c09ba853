#pragma once

#include "core/utils/clock.h"
#include "features/story/models/story_item.h"
#include "features/story/models/story_pending_item.h"
#include "features/story/story_api.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// Where the queue keeps its stories: `story_pending` and `story` of the signed-in member's story.db. The real one
// calls StoryPendingDao; a test or the kill tool overrides single steps.
class StoryQueueStore {
public:
    virtual ~StoryQueueStore() = default;
    virtual QCoro::Task<QList<StoryPendingItem>> queryAll();
    virtual QCoro::Task<QList<StoryPendingItem>> queryWaiting();
    virtual QCoro::Task<qint64> insert(StoryPendingItem item);
    virtual QCoro::Task<> updateRetry(qint64 id, qint64 retryCount, qint64 state);
    // The stored story replaces the queued row in one transaction (pendingRowId 0: nothing queued to remove).
    virtual QCoro::Task<> commitUpload(qint64 pendingRowId, StoryItem stored);
    virtual QCoro::Task<> remove(qint64 id);
};

// The queue's file work. The real one is story_platform_io; copyFileTo and deleteDirTree run on a worker thread,
// so an override touches nothing but its arguments there.
class StoryQueueFiles {
public:
    virtual ~StoryQueueFiles() = default;
    virtual QString pendingRoot();
    virtual void ensureDir(const QString& path);
    virtual QString copyFileTo(const QString& source, const QString& target);
    virtual void deleteDirTree(const QString& path);
};

struct StoryUploadQueueDeps {
    StoryQueueStore* store = nullptr; // null: the real store
    StoryQueueFiles* files = nullptr; // null: the real files
    // Empty: StoryApi::addStoryFromWeb.
    std::function<QCoro::Task<nlohmann::ordered_json>(StoryUpload)> upload;
    // Empty: hasNetwork of story_platform_io.
    std::function<QCoro::Task<bool>(QString host)> hasNetwork;
};

// A story handed to the queue; storyId, createTime and editTime only for an edit (the story's server values).
struct StoryDraft {
    QString content;
    QStringList images; // server paths and local pictures, in order
    QString storyTime;
    std::optional<qint64> storyId;
    std::optional<QString> createTime;
    std::optional<QString> editTime;
};

// Uploads queued story notes in the background, one at a time, until the server takes each; the stories and
// copies of their new pictures survive restarts and kills (story.db and the queue's folder). A story whose folder
// or row cannot be written stays in memory for the run. Every item belongs to the member who queued it: it goes
// only while that member is signed in, and its outcome is written only to that member's story.db. UI thread only.
class StoryUploadQueue : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kTickMs = 5'000;
    static constexpr qint64 kFirstIntervalMs = 5'000;
    static constexpr qint64 kMaxIntervalMs = 60'000;
    static constexpr qint64 kSetAsideAt = 200;
    static constexpr qint64 kIdleWaitMs = 12'000;
    static constexpr qint64 kIdlePollMs = 100;
    static constexpr qint64 kReachableKeptMs = 5'000;

    static StoryUploadQueue& instance();
    explicit StoryUploadQueue(StoryUploadQueueDeps deps = {}, QObject* parent = nullptr);
    ~StoryUploadQueue() override;

    // Idempotent: follows the app's lifecycle, ticks every 5 s, attempts once now and clears the signed-in
    // member's folders that no queued story owns.
    void start();
    // No further tick; what a running upload brings back is dropped, for this account and the next.
    void stop();
    // stop, and no listener hears of anything any more.
    void dispose();
    // The member leaves (log-out): a running upload's outcome is dropped and the pauses start afresh.
    void leaveAccount();

    // Copies the draft's new pictures into a folder of its own, records it and starts it when nothing uploads.
    // Raises std::logic_error("images is empty") and the error of a failed copy (nothing stays queued then).
    QCoro::Task<StoryPendingItem> enqueue(StoryDraft draft);
    // Starts the upload of that story now (a set-aside one waits again first), beside a running one of another.
    QCoro::Task<> retryNow(QString pendingId);
    // Ends when no upload of the signed-in member runs, or after 12 s.
    QCoro::Task<> waitIdle();
    // The signed-in member's queued stories, all states: the rows in id order, then those kept in memory.
    QCoro::Task<QList<StoryPendingItem>> allPending();

    // For deleting a story: while held (holds count), no upload of a queued edit of it starts. Ends once none of
    // them uploads any more, so its outcome cannot bring the story back after the delete.
    QCoro::Task<> holdEditsOf(qint64 storyId);
    void releaseEditsOf(qint64 storyId);
    // Removes the signed-in member's queued edits of the story: rows, memory entries and folders. Gives how many
    // went and notifies when any did. Story ids below 1 (new stories) are never touched.
    QCoro::Task<int> dropEditsOf(qint64 storyId);
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // One timed attempt; does nothing while another attempt is between its checks.
    QCoro::Task<> tryUploadPending();

    qint64 intervalMs() const { return m_intervalMs; }
    bool isStarted() const { return m_started; }
    // An upload of the current account runs.
    bool isBusy() const;
    // The restart scan of the current account has ended (tests and the benchmark wait for it).
    bool isScanning() const { return m_scansRunning > 0; }

signals:
    // After each enqueue, each successful upload and each drop of queued edits.
    void changed();

private:
    QCoro::Task<> upload(StoryPendingItem item);
    QCoro::Task<> onFailed(StoryPendingItem item, std::exception_ptr error, qint64 elapsedMs);
    QCoro::Task<> updateRetry(StoryPendingItem& item, qint64 state);
    QCoro::Task<> setAside(StoryPendingItem item, const QString& why);
    QCoro::Task<bool> reachable();
    QCoro::Task<> scanFolders(QString user);
    // Starts a new session when another member is signed in than the one the queue last worked for.
    void followAccount(const QString& user);
    void newSession();
    bool isCurrent(quint64 session, const QString& user) const;
    QString uniquePendingId(const QString& user, const QString& root);
    // Why the item cannot go as it is ("" when it can).
    static QString unsendable(const StoryPendingItem& item);
    StoryPendingItem* memoryItem(const QString& pendingId);
    bool isHeld(const StoryPendingItem& item) const
    {
        return item.storyId >= 1 && m_heldStories.contains(item.storyId);
    }
    void endFlight(const QString& pendingId, quint64 session);
    QString folderOf(const QString& pendingId) const;

    StoryUploadQueueDeps m_deps;
    StoryQueueStore* m_store;
    StoryQueueFiles* m_files;

    bool m_started = false;
    bool m_disposed = false;
    bool m_attempting = false;
    quint64 m_session = 1;
    QString m_account; // the member the current session works for
    qint64 m_intervalMs = kFirstIntervalMs;
    qint64 m_lastAttemptMs = 0;
    qint64 m_reachableAtMs = 0;
    std::optional<bool> m_reachable;
    qint64 m_lastPendingMs = 0;
    // Pending id -> the session that started its upload. Uploads of an ended session stay until they end, so a
    // story never runs twice at once, but hold up no one.
    QHash<QString, quint64> m_inFlight;
    // Pending id -> the story id it edits (0 for a new story), for the uploads in m_inFlight.
    QHash<QString, qint64> m_inFlightStories;
    // Story id -> holds of a running delete.
    QHash<qint64, int> m_heldStories;
    QList<StoryPendingItem> m_memoryItems;
    QSet<QString> m_enqueuing;
    // Stories queued since the oldest running scan began: never taken for orphans.
    QSet<QString> m_queuedDuringScan;
    int m_scansRunning = 0;
    TimerHandle m_timer;
    QMetaObject::Connection m_lifecycle;
};
