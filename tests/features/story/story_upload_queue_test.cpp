#include "features/story/story_upload_queue.h"

#include "core/debug_log/log_file.h"
#include "core/network/network_probe_io.h"
#include "core/platform/plugin_registry.h"
#include "core/storage/app_prefs.h"
#include "core/storage/database.h"
#include "core/utils/app_folders.h"
#include "core/utils/tv_json.h"
#include "features/story/story_dao.h"
#include "features/story/story_pending_dao.h"
#include "features/story/story_platform_io.h"

#include "core/network/fake_resolver.h"
#include "../../core/network/image_fixtures.h"
#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"
#include "support/kept_fake.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// The store of the signed-in member, with an insert that can be made to fail.
class FlakyStore final : public StoryQueueStore {
public:
    bool failInsert = false;
    QCoro::Task<qint64> insert(StoryPendingItem item) override
    {
        // Thrown inside a coroutine, so the caller meets it when it awaits the task, not at the
        // call itself.
        if (failInsert)
            throw std::runtime_error("disk full");
        co_return co_await StoryQueueStore::insert(std::move(item));
    }
};

// The order of the members matters: queue comes last and so is destroyed first, before store,
// which it holds by raw pointer, and before online and probes, which its probe reaches through
// this.
struct StoryUploadQueueTest : ::testing::Test {
    AccountFixture account;
    // Pending ids are built from this time, hence alice-1714600000000 in the tests below.
    FakeClock clock{1'714'600'000'000};
    StandinServer server;
    StandinStoryModel model{server};
    QTemporaryDir support;
    FlakyStore store;
    // What the probe answers; a test sets it to false to take the queue offline.
    bool online = true;
    // Counts the probe's runs, so that a test can tell a fresh probe from a remembered answer.
    int probes = 0;
    std::unique_ptr<StoryUploadQueue> queue;

    // The paths are set before makeQueue, so the queue works in the temporary folders from its
    // first step.
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(support.isValid());
        account.setAccount("alice");
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        AppFolders::setApplicationSupport(support.path());
        setLogDir(support.filePath("log"));
        queue = makeQueue();
    }
    // The queue goes first, so that it no longer works on the database when that is closed. The
    // log is flushed while its folder still exists, and the two paths, which outlive the fixture,
    // are set back to empty for the next test.
    void TearDown() override
    {
        queue.reset();
        runVoidTask(StoryDao::instance().close());
        flushLog();
        setLogDir({});
        AppFolders::setApplicationSupport({});
    }

    // Builds a queue over the same store and probe, as a restart would. In "queue = makeQueue()"
    // the new queue is built before the old one is destroyed, so for a moment both exist.
    std::unique_ptr<StoryUploadQueue> makeQueue()
    {
        StoryUploadQueueDeps deps;
        deps.store = &store;
        // A coroutine lambda reads its captures from the closure object, not from its own frame,
        // so the closure has to outlive each suspended call. The host argument is ignored: online
        // alone decides.
        deps.hasNetwork = keptFake([this](QString) -> QCoro::Task<bool> {
            ++probes;
            co_return online;
        });
        return std::make_unique<StoryUploadQueue>(std::move(deps));
    }

    // Holds one folder per pending id, with the copied pictures named by their index in the draft:
    // 0.jpg, 1.jpg and so on.
    QString root() const { return support.filePath("story_pending"); }

    // Writes into the account's folder, outside root(), so that the queue has a foreign file to
    // copy. A second call with the same name overwrites the first picture.
    QString picture(const QString& name, const QByteArray& bytes = jpegBytes(64, 48, Qt::darkGreen))
    {
        const QString path = account.dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        f.write(bytes);
        return path;
    }

    StoryDraft draft(const QStringList& images, const QString& content = "by the river")
    {
        StoryDraft d;
        d.content = content;
        d.images = images;
        d.storyTime = "20240502120000";
        return d;
    }

    // An empty result means that the task did not end in time. The test is then marked as failed
    // but goes on with an empty item, so callers need no check of their own.
    StoryPendingItem enqueue(StoryDraft d)
    {
        const auto item = runTask(queue->enqueue(std::move(d)));
        if (!item)
            ADD_FAILURE() << "enqueue did not end";
        return item.value_or(StoryPendingItem{});
    }

    // A row as an earlier run left it.
    StoryPendingItem row(const QString& pendingId, const QStringList& images, qint64 retryCount = 0,
                         qint64 state = StoryPendingItem::kWaiting)
    {
        StoryPendingItem item;
        item.pendingId = pendingId;
        // The row belongs to whoever is signed in at this moment, so an account switch has to come
        // before the call.
        item.username = AppPrefs::username();
        item.content = "left by an earlier run";
        item.storyTime = "20240101000000";
        item.images = images;
        item.retryCount = retryCount;
        item.state = state;
        // Goes straight to the DAO, past store and queue: failInsert has no effect here, and the
        // queue is not told of the row. The id given by the database is kept for a later remove.
        item.id = *runTask(StoryPendingDao::instance().insert(item));
        return item;
    }

    // Reads the table of the member signed in now; after a switch to bob, alice's rows no longer
    // show.
    QList<StoryPendingItem> rows() { return *runTask(StoryPendingDao::instance().queryAll()); }
    // The user only picks stories within the file of the signed-in account, so stored("alice") is
    // empty while bob is signed in.
    QList<StoryItem> stored(const QString& user = "alice") { return *runTask(StoryDao::instance().getAllStory(user)); }
    // Counts what reached the server, with failed and repeated attempts included, so it can be
    // higher than the number of stories.
    int uploads() const { return int(model.uploadedPendingIds().size()); }
    // False means that the wait ran out while an upload was still going.
    bool idle()
    {
        return waitUntil([&] { return !queue->isBusy(); });
    }
    // Flushes first, because lines may still be on their way to the file. A log that cannot be
    // opened reads as empty text.
    QString logText()
    {
        flushLog();
        QFile f(support.filePath("log/app.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Moves the clock tick by tick, never while an upload runs (a clock moved past it would time it out).
    bool tickUntil(const std::function<bool()>& done)
    {
        // The condition is looked at before the clock moves, so the clock stands still once it
        // holds, and each pass adds one tick at most.
        return waitUntil([&] {
            if (done())
                return true;
            if (!queue->isBusy())
                clock.advance(StoryUploadQueue::kTickMs);
            return false;
        });
    }
    // Runs the event loop a little without moving the clock: what would happen on its own does.
    void settle()
    {
        // The condition is never met, so the wait uses up its whole limit; its false result is
        // expected and ignored.
        waitUntil([] { return false; }, 150);
    }
};

} // namespace

TEST_F(StoryUploadQueueTest, AQueuedStoryIsCopiedUploadedAndReplacedByTheStoredStory)
{
    QSignalSpy changes(queue.get(), &StoryUploadQueue::changed);
    const QString local = picture("a.png", jpegBytes(80, 60, Qt::darkGreen));
    // start() has not been called: enqueue attempts the upload by itself.
    const StoryPendingItem item = enqueue(draft({"story/photo/old.jpg", local}));

    EXPECT_EQ(item.pendingId, "alice-1714600000000");
    // The server path is kept as it is. The local picture is second in the list, so its copy is
    // 1.jpg, and the .png ending of the source does not carry over.
    EXPECT_EQ(item.images, QStringList({"story/photo/old.jpg", QDir(root()).filePath(item.pendingId + "/1.jpg")}));
    EXPECT_EQ(item.createTimeDb, clock.nowLocal().toString("yyyyMMddHHmmss"));
    // By the second signal the upload is through and the stored story has taken the pending one's
    // place, so the checks below may read both tables.
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));

    ASSERT_EQ(model.stories("alice").size(), 1);
    EXPECT_EQ(model.uploadedPendingIds(), QStringList{item.pendingId});
    // The photos are joined by commas in the order of the draft, with the local picture now under
    // a server path.
    EXPECT_TRUE(model.stories("alice")[0].photos.startsWith("story/photo/old.jpg,story/photo/alice-"));
    const QList<StoryItem> kept = stored();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].storyId, model.stories("alice")[0].storyId);
    EXPECT_EQ(kept[0].content, "by the river");
    EXPECT_FALSE(kept[0].isPending);
    EXPECT_TRUE(rows().isEmpty());
    // The copies serve only until the story is stored, so the folder goes together with the row.
    EXPECT_FALSE(QFileInfo::exists(QDir(root()).filePath(item.pendingId)));
    EXPECT_TRUE(QFileInfo::exists(local)); // the member's own picture stays
    EXPECT_TRUE(logText().contains("[Story] 补发成功 pending=" + item.pendingId));
}

TEST_F(StoryUploadQueueTest, AStoryOfServerPhotosOnlyGetsAnEmptyFolderAndNoPictureIsRefused)
{
    // A draft without images is refused with an exception that runTask passes on. Nothing is sent
    // for it, so the wait below counts the second draft's request.
    EXPECT_THROW(runTask(queue->enqueue(draft({}))), std::logic_error);
    // With the answer held back the upload stays open, which leaves time to look at the folder
    // before success removes it.
    model.holdAnswers = true;
    const StoryPendingItem item = enqueue(draft({"http://elsewhere/a.jpg"}));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(QDir(QDir(root()).filePath(item.pendingId)).isEmpty());
    EXPECT_EQ(item.images, QStringList{"http://elsewhere/a.jpg"});
    // Lets the held answer out, so that the upload can end.
    server.sendMore(1 << 20);
    ASSERT_TRUE(idle());
    EXPECT_EQ(model.stories("alice")[0].photos, "http://elsewhere/a.jpg");
}

TEST_F(StoryUploadQueueTest, FailuresPauseTenTwentyFortySixtySixtyAndASuccessGoesBackToFive)
{
    // Each upload fails from here on, until the reply is set back to null and the model answers by
    // itself again.
    model.uploadReply = [](const StandinRequest&) { return std::optional(StandinReply::withStatus(500)); };
    queue->start();
    enqueue(draft({picture("a.jpg")}));
    // The pause doubles from 5 s with each failure and is cut at 60 s: 10, 20, 40, then 60 in
    // place of 80, and 60 again.
    for (const qint64 pause : {10'000, 20'000, 40'000, 60'000, 60'000}) {
        ASSERT_TRUE(idle());
        const int before = uploads();
        EXPECT_EQ(queue->intervalMs(), pause);
        clock.advance(pause - StoryUploadQueue::kTickMs); // ticks come, the pause has not passed
        settle();
        EXPECT_EQ(uploads(), before) << pause;
        // This last tick brings the time since the failure to exactly the pause, and that is
        // enough for the next attempt.
        clock.advance(StoryUploadQueue::kTickMs);
        ASSERT_TRUE(waitUntil([&] { return uploads() == before + 1; })) << pause;
    }
    ASSERT_TRUE(idle());
    // One attempt from enqueue and one from each of the five rounds make six failures.
    EXPECT_EQ(rows().value(0).retryCount, 6);
    model.uploadReply = nullptr;
    // The pause still stands at 60 s after the sixth failure, so the attempt that succeeds comes
    // only after all of it.
    clock.advance(60'000);
    ASSERT_TRUE(waitUntil([&] { return rows().isEmpty() && !queue->isBusy(); }));
    EXPECT_EQ(queue->intervalMs(), 5'000);
}

TEST_F(StoryUploadQueueTest, TheTwoHundredthFailureSetsAStoryAside)
{
    // A failed attempt adds one to the count: 198 becomes 199 and the story still waits, 199
    // becomes 200 and it is set aside.
    const struct {
        qint64 retryCount;
        bool uploaded;
        qint64 countAfter;
        qint64 stateAfter;
    } cases[] = {
        {198, true, 199, StoryPendingItem::kWaiting},
        {199, true, 200, StoryPendingItem::kSetAside},
        {200, false, 200, StoryPendingItem::kSetAside}, // reached a timed attempt at 200: set aside unsent
    };
    model.uploadReply = [](const StandinRequest&) { return std::optional(StandinReply::withStatus(500)); };
    const QString photo = picture("a.jpg");
    int n = 0;
    for (const auto& c : cases) {
        const StoryPendingItem item = row(QStringLiteral("alice-%1").arg(++n), {photo}, c.retryCount);
        const int before = uploads();
        // A new queue stands for a restart: it carries no grown pause from the case before, and
        // start() attempts the row without any move of the clock.
        queue = makeQueue();
        queue->start();
        // Count, state and idleness are awaited together, because the row changes only after the
        // server has answered.
        ASSERT_TRUE(waitUntil([&] {
            const StoryPendingItem now = rows().last();
            return now.retryCount == c.countAfter && now.state == c.stateAfter && !queue->isBusy();
        })) << c.retryCount;
        EXPECT_EQ(uploads(), before + (c.uploaded ? 1 : 0)) << c.retryCount;
        // Otherwise the waiting row of the first case would be sent again by the next queue and
        // spoil the upload count.
        runVoidTask(StoryPendingDao::instance().remove(item.id));
    }

    // A set-aside story waits for the member's retry, however long.
    row("alice-9", {photo}, 200, StoryPendingItem::kSetAside);
    queue = makeQueue();
    queue->start();
    // Ten times the longest pause of 60 s, so a row that was merely waiting would have been sent
    // by now.
    clock.advance(600'000);
    settle();
    // The first two cases uploaded once each; neither the third nor the set-aside row adds to
    // that.
    EXPECT_EQ(uploads(), 2);
}

TEST_F(StoryUploadQueueTest, AStoryThatCanNeverGoIsSetAsideAtOnceAndHoldsUpNoOther)
{
    // The two bad rows are planted ahead of the good one, so the good one gets through only if the
    // queue moves on past them in the same pass.
    const StoryPendingItem noPhotos = row("alice-1", {});
    const StoryPendingItem gone = row("alice-2", {account.dir.filePath("gone.jpg")});
    const StoryPendingItem fine = row("alice-3", {picture("a.jpg")});
    queue->start();
    // Two rows are left when the good story has been stored and its row removed; the clock never
    // moves, so no second attempt is needed for it.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2 && !queue->isBusy(); }));

    EXPECT_EQ(model.uploadedPendingIds(), QStringList{"alice-3"});
    for (const StoryPendingItem& r : rows())
        EXPECT_EQ(r.state, StoryPendingItem::kSetAside) << r.pendingId.toStdString();
    const QString log = logText();
    EXPECT_TRUE(log.contains("[Story] 搁置 pending=alice-1 reason=no photos"));
    EXPECT_TRUE(log.contains("[Story] 搁置 pending=alice-2 reason=a local photo is gone"));

    // The member's retry tries it again; still gone, it is set aside again.
    runVoidTask(queue->retryNow("alice-2"));
    settle();
    // Still the one upload of alice-3: the missing photo is noticed before anything is sent.
    EXPECT_EQ(uploads(), 1);
    EXPECT_EQ(rows().value(1).state, StoryPendingItem::kSetAside);
    (void)noPhotos;
    (void)gone;
    (void)fine;
}

TEST_F(StoryUploadQueueTest, AnEnqueueDuringAnUploadWaitsForTheNextTick)
{
    model.holdAnswers = true;
    queue->start();
    const StoryPendingItem first = enqueue(draft({picture("a.jpg")}, "first"));
    // The second story may be queued only when the first is surely under way, or the test would
    // not show the overlap.
    ASSERT_TRUE(server.waitForRequests(1));
    const StoryPendingItem second = enqueue(draft({picture("b.jpg")}, "second"));
    settle();
    EXPECT_EQ(model.uploadedPendingIds(), QStringList{first.pendingId});

    // Cleared before the held answer is let out, so that the second story's upload is answered
    // without another release.
    model.holdAnswers = false;
    server.sendMore(1 << 20);
    ASSERT_TRUE(idle());
    settle();
    EXPECT_EQ(uploads(), 1); // not at the end of the first one
    clock.advance(StoryUploadQueue::kTickMs);
    ASSERT_TRUE(waitUntil([&] { return rows().isEmpty(); }));
    // The order of the ids shows that the second story went after the first and that neither was
    // sent twice.
    EXPECT_EQ(model.uploadedPendingIds(), QStringList({first.pendingId, second.pendingId}));
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(StoryUploadQueueTest, AResumeAttemptsAtOnceProbesAfreshAndKeepsTheGrownPause)
{
    model.uploadReply = [](const StandinRequest&) { return std::optional(StandinReply::withStatus(500)); };
    queue->start();
    enqueue(draft({picture("a.jpg")}));
    ASSERT_TRUE(idle());
    // The first failure set the pause to 10 s; passing it brings the second failure, which doubles
    // it to 20 s.
    clock.advance(10'000);
    ASSERT_TRUE(waitUntil([&] { return uploads() == 2 && !queue->isBusy(); }));
    ASSERT_EQ(queue->intervalMs(), 20'000);

    const int probesBefore = probes;
    // The clock has not moved since the last failure, so the 20 s pause is wholly unspent and only
    // the resume can cause the third upload.
    queue->didChangeAppLifecycleState(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return uploads() == 3 && !queue->isBusy(); }));
    // Exactly one more probe: the resume asks the network again instead of relying on an earlier
    // answer.
    EXPECT_EQ(probes, probesBefore + 1);
    // The failed attempt doubles the pause from 20 s to 40 s; a resume that reset it would show 10
    // s here.
    EXPECT_EQ(queue->intervalMs(), 40'000);

    // Offline: ticks probe and send nothing.
    online = false;
    // Three times the pause of 40 s, so an attempt is long due and only the offline probe holds it
    // back.
    clock.advance(120'000);
    settle();
    EXPECT_EQ(uploads(), 3);
    // A wall clock set back an hour does not stall the queue (the tick itself runs on its own timer).
    online = true;
    clock.setNow(clock.nowMs() - 3'600'000);
    // Called directly in place of a tick. By the wall clock the last attempt now lies in the
    // future, and the queue must not wait for that time to come round again.
    runVoidTask(queue->tryUploadPending());
    EXPECT_TRUE(waitUntil([&] { return uploads() == 4; }));
}

TEST_F(StoryUploadQueueTest, RetryNowRevivesASetAsideStoryBesideARunningUploadButNeverTwiceAtOnce)
{
    const StoryPendingItem aside = row("alice-5", {picture("b.jpg")}, 200, StoryPendingItem::kSetAside);
    model.holdAnswers = true;
    const StoryPendingItem running = enqueue(draft({picture("a.jpg")}));
    ASSERT_TRUE(server.waitForRequests(1));

    // This story is already on its way, so its retry must not open a second request; the set-aside
    // one is free and goes out beside it.
    runVoidTask(queue->retryNow(running.pendingId));
    runVoidTask(queue->retryNow(aside.pendingId));
    ASSERT_TRUE(server.waitForRequests(2));
    settle();
    // settle() gave a third request time to arrive, and the list shows that there was none.
    EXPECT_EQ(model.uploadedPendingIds(), QStringList({running.pendingId, aside.pendingId}));
    // The first row is the set-aside story, planted before the other. Its answer is still held, so
    // the count of 0 and the waiting state come from the retry and not from a finished upload.
    EXPECT_EQ(rows().first().retryCount, 0);
    EXPECT_EQ(rows().first().state, StoryPendingItem::kWaiting);
    EXPECT_TRUE(logText().contains("[Story] 手动重试 pending=alice-5"));

    server.sendMore(1 << 20);
    ASSERT_TRUE(waitUntil([&] { return rows().isEmpty() && !queue->isBusy(); }));
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(StoryUploadQueueTest, WaitIdleEndsAtOnceOrAfterTwelveSecondsOfAStall)
{
    // Nothing is queued, so the task ends without any move of the clock.
    EXPECT_TRUE(runVoidTask(queue->waitIdle(), 1000));

    model.holdAnswers = true;
    enqueue(draft({picture("a.jpg")}));
    ASSERT_TRUE(server.waitForRequests(1));
    // Started without blocking, because the test itself has to move the clock while the wait goes
    // on.
    const auto waiting = startTask(queue->waitIdle());
    // 11'900 ms is just short of the limit and must not end the wait; the 100 ms below make it
    // 12'000.
    clock.advance(11'900);
    settle();
    EXPECT_FALSE(waiting->done);
    clock.advance(100);
    EXPECT_TRUE(waitUntil([&] { return waiting->done; }));
    // waitIdle only stops waiting: the stalled upload is not cancelled by it.
    EXPECT_TRUE(queue->isBusy());
}

TEST_F(StoryUploadQueueTest, EveryBadAnswerCountsAsAFailureAndTheLogKeepsOnlyItsKindAndLength)
{
    // A waitMs of 0 means that the failure shows without moving the clock. The JSON case says
    // "true" and still has to fail, because an upload's answer is accepted in TV-JSON only.
    const struct {
        const char* name;
        StandinReply reply;
        qint64 waitMs;
    } cases[] = {
        {"500", StandinReply::withStatus(500, "SECRET text of the story"), 0},
        {"dropped", StandinReply::drop(), 0},
        {"JSON", StandinReply::json(R"({"result":"true","story_id":"7","content":"SECRET"})"), 0},
        {"no result", StandinReply::text(TvJson::encode({{"story_id", "7"}, {"content", "SECRET"}}).toUtf8()), 0},
        {"refused", StandinReply::text(TvJson::encode({{"result", "false"}, {"content", "SECRET"}}).toUtf8()), 0},
        {"stalled", StandinReply::stall(), 31'000},
    };
    qint64 expected = 0;
    for (const auto& c : cases) {
        model.uploadReply = [&c](const StandinRequest&) { return std::optional(c.reply); };
        const int before = uploads();
        // One story passes through all the cases: the first round queues it, and later rounds
        // retry it by hand, which spares waiting out the growing pause.
        if (expected == 0)
            enqueue(draft({picture("a.jpg")}, "SECRET"));
        else
            runVoidTask(queue->retryNow(rows().value(0).pendingId));
        if (c.waitMs) {
            ASSERT_TRUE(waitUntil([&] { return uploads() == before + 1; })) << c.name;
            // The silence limit runs from the client's last activity, which can come after the server saw the
            // request: the clock moves a second at a time until the upload gives up.
            qint64 moved = 0;
            ASSERT_TRUE(waitUntil([&] {
                if (!queue->isBusy())
                    return true;
                // The clock stops after 62 s, twice the wait, so a client that does not give up
                // makes this wait fail instead of being pushed on for ever.
                if (moved < 2 * c.waitMs) {
                    clock.advance(1000);
                    moved += 1000;
                }
                return false;
            })) << c.name;
            // Guards against giving up too early: the upload has to last at least 30 s of clock
            // time.
            EXPECT_GE(moved, c.waitMs - 1000) << c.name;
        }
        // A retry by hand leaves the count of a waiting story as it is, unlike that of a set-aside
        // one, so the count climbs from 1 to 6.
        ++expected;
        ASSERT_TRUE(waitUntil([&] { return rows().value(0).retryCount == expected && !queue->isBusy(); })) << c.name;
        // A story marked as stored on a bad answer would be lost to the server, so the pending row
        // has to remain the only copy.
        EXPECT_TRUE(stored().isEmpty()) << c.name;
    }
    const QString log = logText();
    EXPECT_EQ(log.count("[Story] 补发失败"), 6);
    EXPECT_TRUE(log.contains("len="));
    // The word stands in the draft as well as in several answers, so this covers text on its way
    // out and on its way back.
    EXPECT_FALSE(log.contains("SECRET"));
}

TEST_F(StoryUploadQueueTest, AStoryWhoseFolderOrRowCannotBeWrittenStaysInMemoryAndLaterOnesTryTheDiskAgain)
{
    QFile blocker(root()); // a file where the folder should be: no folder can be made there, root or not
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    model.uploadReply = [](const StandinRequest&) { return std::optional(StandinReply::withStatus(500)); };
    const QString local = picture("a.jpg");
    const StoryPendingItem kept = enqueue(draft({local}));
    // Without a folder no copy is made, and the item goes on using the member's own file.
    EXPECT_EQ(kept.images, QStringList{local});
    ASSERT_TRUE(idle());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(logText().contains("[Story] 待发目录不可写"));

    // The member's retry counts on the kept story itself.
    runVoidTask(queue->retryNow(kept.pendingId));
    ASSERT_TRUE(waitUntil([&] { return uploads() == 2 && !queue->isBusy(); }));
    QList<StoryPendingItem> all = *runTask(queue->allPending());
    ASSERT_EQ(all.size(), 1);
    // One failure comes from enqueue and one from the retry; the count lives on the story in
    // memory, as there is no row.
    EXPECT_EQ(all[0].retryCount, 2);

    // The disk works again, the table does not: the copy is made and used from the folder.
    QFile::remove(root());
    store.failInsert = true;
    clock.advance(1);
    const StoryPendingItem copied = enqueue(draft({local}));
    // Copying and writing the row are separate steps: the folder is used even though the insert
    // then fails.
    EXPECT_EQ(copied.images, QStringList{QDir(root()).filePath(copied.pendingId + "/0.jpg")});
    EXPECT_TRUE(logText().contains("[Story] 待发记录落库失败，改为内存队列"));
    // Both work: the row is written.
    store.failInsert = false;
    clock.advance(1);
    const StoryPendingItem written = enqueue(draft({local}));
    EXPECT_GT(written.id, 0);
    all = *runTask(queue->allPending());
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].pendingId, written.pendingId); // rows first, then the kept ones
    EXPECT_EQ(all[1].pendingId, kept.pendingId);
    EXPECT_EQ(all[2].pendingId, copied.pendingId);

    model.uploadReply = nullptr;
    queue->start();
    // The failures before this have left a grown pause, so the clock is ticked through it until
    // the story from the row and the two from memory are stored.
    ASSERT_TRUE(tickUntil([&] { return stored().size() == 3 && !queue->isBusy(); }));
    EXPECT_TRUE(runTask(queue->allPending())->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(root()).filePath(copied.pendingId)));
}

TEST_F(StoryUploadQueueTest, AnAccountSwitchMidUploadWritesNothingAndTheStoryGoesAgainForItsMember)
{
    // How the member leaves while the answer is still held. The first case does nothing by itself,
    // since the setAccount that follows is the whole switch.
    const struct {
        const char* name;
        std::function<void(StoryUploadQueue&)> leave;
    } cases[] = {
        {"another member signs in", [](StoryUploadQueue&) {}},
        {"the queue stops", [](StoryUploadQueue& q) { q.stop(); }},
        {"the member logs out", [](StoryUploadQueue& q) { q.leaveAccount(); }},
    };
    const QString photo = picture("a.jpg");
    qsizetype done = 0;
    for (const auto& c : cases) {
        account.setAccount("alice");
        queue = makeQueue();
        model.holdAnswers = true;
        const StoryPendingItem item = enqueue(draft({photo}, c.name));
        // The list of ids grows over the rounds, so only its last entry shows that this round's
        // upload has arrived.
        ASSERT_TRUE(waitUntil([&] { return model.uploadedPendingIds().endsWith(item.pendingId); })) << c.name;
        c.leave(*queue);
        account.setAccount("bob");
        // The answer is let out after the switch, so that it arrives with bob signed in; writing
        // it then would put alice's story into bob's file.
        server.sendMore(1 << 20);
        ASSERT_TRUE(waitUntil([&] { return !queue->isBusy(); })) << c.name;
        settle();
        EXPECT_TRUE(stored("alice").isEmpty()) << c.name; // bob's file
        EXPECT_TRUE(rows().isEmpty()) << c.name;

        account.setAccount("alice");
        // done counts the stories finished in earlier rounds: the answer that arrived during bob's
        // time was not stored for alice either.
        EXPECT_EQ(stored("alice").size(), done) << c.name;
        ASSERT_EQ(rows().size(), 1) << c.name;
        model.holdAnswers = false;
        // The same queue is started again, so start() has to bring it back after stop() and
        // leaveAccount() too.
        queue->start();
        ASSERT_TRUE(waitUntil([&] { return rows().isEmpty() && !queue->isBusy(); })) << c.name;
        // Once for the upload whose answer was dropped and once for this one.
        EXPECT_EQ(model.uploadedPendingIds().count(item.pendingId), 2) << c.name; // the same id again
        queue->stop();
        ++done;
        clock.advance(1000); // the next story gets an id of its own
    }
    EXPECT_EQ(model.stories("alice").size(), 3); // one per story, never a second copy
    EXPECT_EQ(stored("alice").size(), 3);
    EXPECT_TRUE(model.stories("bob").isEmpty());
}

TEST_F(StoryUploadQueueTest, TheRestartScanRemovesOnlyTheMembersOwnFoldersWithoutARow)
{
    // Set aside, so that start() does not send it: a successful upload would remove the folder
    // that the scan is meant to keep.
    const StoryPendingItem queued = row("alice-100", {"story/photo/x.jpg"}, 200, StoryPendingItem::kSetAside);
    // Only alice-200 and alice-300 may go. alice-100 has a row, bob-400 is another member's, and
    // alice-notes and alice-2-3 are not a member's name followed by one number.
    for (const char* name : {"alice-100", "alice-200", "alice-300", "bob-400", "alice-notes", "alice-2-3"})
        ASSERT_TRUE(QDir().mkpath(QDir(root()).filePath(name)));
    // A file inside shows that a folder is removed together with its contents.
    QFile(QDir(root()).filePath("alice-300/0.jpg")).open(QIODevice::WriteOnly);

    queue->start();
    ASSERT_TRUE(waitUntil([&] { return !queue->isScanning() && !QFileInfo::exists(root() + "/alice-300"); }));
    QStringList left = QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, QStringList({"alice-100", "alice-2-3", "alice-notes", "bob-400"}));

    // Each account change scans for the member now signed in.
    account.setAccount("bob");
    // The call notices the new member and scans for him. Bob has no rows, so bob-400 goes, while
    // alice-100 stays although her row cannot be seen from his account.
    runVoidTask(queue->tryUploadPending());
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(root() + "/bob-400"); }));
    EXPECT_TRUE(QFileInfo::exists(root() + "/alice-100"));
    (void)queued;
}

TEST_F(StoryUploadQueueTest, PendingIdsAreUniqueAndNoFolderOutsideTheQueuesIsEverRemoved)
{
    model.holdAnswers = true;
    const StoryPendingItem a = enqueue(draft({"story/photo/a.jpg"}));
    const StoryPendingItem b = enqueue(draft({"story/photo/b.jpg"}));
    EXPECT_EQ(a.pendingId, "alice-1714600000000");
    // The clock has not moved since the first enqueue, so the second id takes the next
    // millisecond, 001, instead of repeating 000.
    EXPECT_EQ(b.pendingId, "alice-1714600000001");

    const QString outside = account.dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside + "/keep"));
    // Three paths that must be refused: one outside the queue's folder, one that climbs out of it,
    // and the folder itself.
    deleteDirTree(outside);
    deleteDirTree(root() + "/..");
    deleteDirTree(root());
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep"));
    EXPECT_TRUE(QFileInfo::exists(root()));
    EXPECT_FALSE(isPlainPendingName("../outside"));
    EXPECT_FALSE(isPlainPendingName("alice/1"));
    EXPECT_TRUE(isPlainPendingName("alice-1"));

    // A row whose pending id would climb out goes up, and its "folder" is left alone.
    model.holdAnswers = false;
    server.sendMore(1 << 20);
    ASSERT_TRUE(idle());
    row("../outside", {"story/photo/c.jpg"});
    queue->start();
    ASSERT_TRUE(tickUntil([&] { return rows().isEmpty() && !queue->isBusy(); }));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep"));
}

TEST(StoryReachabilityTest, ADnsAnswerOrAnOpenPluginPortCountsAsReachable)
{
    FakeClock clock;
    auto resolver = std::make_shared<FakeResolver>();
    PluginRegistry::set<HostResolver>(resolver);
    // Has to come before the server below is built, as that server takes its ports from this
    // choice.
    StandinServer::useFreePorts();
    StandinServer listening; // accepts TCP on the plug-in port of its own address
    // An address of its own on which nobody listens, so that the port check fails there and DNS
    // alone decides.
    const QString nothing = StandinServer::freshLoopbackHost();

    resolver->immediate = FakeResolver::someAddress();
    EXPECT_EQ(runTask(hasNetwork(nothing)), std::optional(true)); // resolves; nobody listens
    EXPECT_EQ(runTask(hasNetwork(QString())), std::optional(true));
    // An empty list is an answer that holds no address, unlike the reset further down, after which
    // no answer comes at all.
    resolver->immediate = QList<QHostAddress>{};
    EXPECT_EQ(runTask(hasNetwork(listening.host())), std::optional(true)); // no DNS, but the port answers
    EXPECT_EQ(runTask(hasNetwork(nothing)), std::optional(false));

    // A DNS that hangs is given up after 6 s, then the port is tried.
    resolver->immediate.reset();
    // The host is taken by value because the coroutine outlives the call's arguments. It starts at
    // once and runs on although the returned task is dropped; its result arrives through out.
    const auto probe = [](QString host, std::optional<bool>& out) -> QCoro::Task<> { out = co_await hasNetwork(host); };
    std::optional<bool> result;
    probe(listening.host(), result);
    // One millisecond short of the 6 s limit, so there is no result yet.
    clock.advance(5'999);
    EXPECT_FALSE(result.has_value());
    clock.advance(1);
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, std::optional(true));
    PluginRegistry::remove<HostResolver>();
}

TEST(StoryPlatformIoTest, EnsureDirLogsWhyAFolderCannotBeMade)
{
    QTemporaryDir dir;
    setLogDir(dir.filePath("log"));
    const QString blocker = dir.filePath("file");
    QFile(blocker).open(QIODevice::WriteOnly);
    // A plain file stands where the parent folder should be, so the folder cannot be made whatever
    // rights the user has.
    EXPECT_THROW(ensureDir(blocker + "/sub"), std::runtime_error);
    EXPECT_NO_THROW(ensureDir(dir.filePath("a/b")));
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b")).isDir());
    flushLog();
    QFile log(dir.filePath("log/app.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // arg() fills both %1 marks with the file's path. parentExists is true because something
    // exists there, though it is no folder. The expected text stops at err=, since what follows
    // depends on the system.
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll())
            .contains(QStringLiteral("ensureDir 失败 path=%1/sub parent=%1 parentExists=true err=").arg(blocker)));
    setLogDir({});
}
