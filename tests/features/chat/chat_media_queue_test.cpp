/*
 * Runs the media queue against an in-memory store, uploader, sender, host and network on a fake
 * clock. A pass takes the due rows, uploads each file, writes the result to the row as stage 1,
 * sends the stanza, reports to the host and removes the row; a failure puts the row off by a
 * back-off that all items share. Passes are begun by start, the 10 s tick, a connect, the
 * network's return, the app becoming active and enqueue. Unless a gate is closed, the work is done
 * by the time the trigger returns, so expectations can follow it directly.
 */
#include "chat_queue_fakes.h"
#include "chat_test_account.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 kStart = 1'700'000'000'000;

class ChatMediaQueueTest : public ::testing::Test {
protected:
    FakeClock clock{kStart};
    FakePendingStore store;
    FakeUploader uploader;
    FakeSender sender;
    FakeQueueHost host;
    FakeNetwork network;
    // The queue reads this through a callback, so changing it later acts like another member
    // signing in.
    QString account = QStringLiteral("alice");
    QTemporaryDir dir;

    void SetUp() override { useChatAccount(QStringLiteral("alice")); }

    // A test may make several queues one after another; they share the fakes but no memory, which
    // is what a restart of the app looks like.
    std::unique_ptr<ChatMediaQueue> makeQueue()
    {
        return std::make_unique<ChatMediaQueue>(
            ChatMediaQueueDeps{&store, &uploader, &sender, &host, &network, [this] { return account; }});
    }

    // Writes a real file, because an item whose file is gone is given up at once. The QFile closes
    // it when the method returns.
    QString file(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("data");
        return path;
    }

    // An item that is due now. The creation time decides which of several items goes first.
    ChatPendingItem picture(const QString& id, qint64 createTime = kStart)
    {
        ChatPendingItem item;
        item.id = id;
        item.chatName = QStringLiteral("bob");
        item.msgType = 7;
        item.localPath = file(id + QStringLiteral(".jpg"));
        item.fileName = id + QStringLiteral(".jpg");
        item.createTime = createTime;
        // Due from the clock's present time, whatever creation time was asked for.
        item.nextAttemptAt = clock.nowMs();
        return item;
    }

    // Times (seconds after the start) at which an upload was tried.
    QList<qint64> attemptTimes;
    void recordAttempts()
    {
        // The hook runs inside each upload, so attempts are noted whether they succeed or fail.
        uploader.during = [this] { attemptTimes << (clock.nowMs() - kStart) / 1000; };
    }
};

} // namespace

TEST_F(ChatMediaQueueTest, ConsecutiveFailuresBackOffUpToFiveMinutes)
{
    store.rows.insert("p1", picture("p1"));
    uploader.alwaysFail = true;
    recordAttempts();
    auto queue = makeQueue();
    queue->start();
    // Long enough for the attempts at 0, 10, 30, 70, 150, 310, 610, 910 and 1210 s.
    clock.advance(1'300'000);

    ASSERT_GE(attemptTimes.size(), 8);
    QList<qint64> gaps;
    for (int i = 1; i < 8; ++i)
        gaps << attemptTimes[i] - attemptTimes[i - 1];
    // The wait doubles after each failure until 320 would pass the limit; from there it stays at
    // 300.
    EXPECT_EQ(gaps, (QList<qint64>{10, 20, 40, 80, 160, 300, 300}));
    // Every failed attempt is counted in the row, so the count survives a restart.
    EXPECT_EQ(store.rows["p1"].retryCount, attemptTimes.size());
    EXPECT_TRUE(sender.sent.isEmpty());
}

TEST_F(ChatMediaQueueTest, SuccessResetsTheBackoffAndItemsShareIt)
{
    // Two failures are scripted; uploads after them succeed.
    uploader.outcomes = {false, false};
    store.rows.insert("a", picture("a", kStart));
    store.rows.insert("b", picture("b", kStart + 1));
    auto queue = makeQueue();
    queue->start();

    // Both fail in one pass: the first is put off by 10 s, the second by 20 s.
    EXPECT_EQ(store.rows["a"].nextAttemptAt, kStart + 10'000);
    EXPECT_EQ(store.rows["b"].nextAttemptAt, kStart + 20'000);
    // The wait belongs to the queue and not to the item, so two failures in one pass double it
    // twice, from 10 to 20 to 40 s.
    EXPECT_EQ(queue->backoffMs(), 40'000);

    // Item a succeeds at 10 s and resets the wait, but b keeps the time already written in its row
    // and goes at 20 s.
    clock.advance(20'000);
    EXPECT_TRUE(store.rows.isEmpty());
    EXPECT_EQ(sender.sent.size(), 2);
    EXPECT_EQ(queue->backoffMs(), 10'000);
}

TEST_F(ChatMediaQueueTest, GivenUpAtTheTwoHundredthCountedFailure)
{
    store.rows.insert("p1", picture("p1"));
    uploader.alwaysFail = true;
    auto queue = makeQueue();
    queue->start();
    // The bound only keeps a broken queue from looping for ever. The 200th attempt falls at 310 +
    // 194 * 300 = 58'510 s, within the 70'000 s allowed.
    for (int i = 0; i < 7000 && store.rows.contains("p1"); ++i)
        clock.advance(10'000);

    EXPECT_FALSE(store.rows.contains("p1"));
    EXPECT_EQ(uploader.calls.size(), 200);
    // Giving up removes the row and marks the message as failed, so the user can still retry it by
    // hand.
    EXPECT_EQ(host.states.value("p1"), 3);
    EXPECT_GE(host.reloads, 1);
}

TEST_F(ChatMediaQueueTest, StoredCountDecidesTheLastAttempt)
{
    struct Case {
        qint64 storedCount;
        bool kept;
        qint64 countAfter;
    };
    // The failure is added first and then compared with 200: 198 becomes 199 and stays, 199
    // becomes 200 and goes. A count already beyond the limit goes at the next failure.
    for (const Case c : {Case{198, true, 199}, Case{199, false, 0}, Case{250, false, 0}}) {
        SCOPED_TRACE(c.storedCount);
        store.rows.clear();
        // Emptied so that a state 3 from the round before cannot pass for this one's.
        host.states.clear();
        ChatPendingItem item = picture("p1");
        item.retryCount = c.storedCount;
        store.rows.insert(item.id, item);
        uploader.alwaysFail = true;
        auto queue = makeQueue();
        queue->start();
        EXPECT_EQ(store.rows.contains("p1"), c.kept);
        if (c.kept)
            EXPECT_EQ(store.rows["p1"].retryCount, c.countAfter);
        else
            EXPECT_EQ(host.states.value("p1"), 3);
    }
}

TEST_F(ChatMediaQueueTest, FailuresWhileOfflineAreNotCounted)
{
    store.rows.insert("p1", picture("p1"));
    ChatPendingItem second = picture("p2", kStart + 5);
    store.rows.insert("p2", second);
    uploader.alwaysFail = true;
    // The flag is changed without announcing it, so the queue finds itself offline only when it
    // handles the failed upload.
    uploader.during = [this] { network.online = false; }; // the network drops during the upload
    auto queue = makeQueue();
    queue->start();

    EXPECT_EQ(store.rows["p1"].retryCount, 0);
    // The due time is left alone too, so the item can go as soon as the network is back.
    EXPECT_EQ(store.rows["p1"].nextAttemptAt, kStart);
    EXPECT_EQ(uploader.calls.size(), 1); // the pass ended; p2 waits

    clock.advance(60'000); // no pass while offline
    EXPECT_EQ(uploader.calls.size(), 1);

    uploader.alwaysFail = false;
    uploader.during = nullptr;
    // Announces the change, which starts a pass within this call, without waiting for the tick.
    network.set(true);
    EXPECT_TRUE(store.rows.isEmpty());
    EXPECT_EQ(sender.sent.size(), 2);
}

TEST_F(ChatMediaQueueTest, NetworkReturnResetsTheBackoff)
{
    store.rows.insert("p1", picture("p1"));
    uploader.outcomes = {false, false, false};
    auto queue = makeQueue();
    queue->start();
    clock.advance(30'000);
    // Attempts at 0, 10 and 30 s fail and use the waits 10, 20 and 40 s, so the next would be 80
    // s.
    EXPECT_EQ(queue->backoffMs(), 80'000);
    network.set(false);
    // A wait grown on a bad connection says nothing about the new one, so it starts from 10 s
    // again.
    network.set(true);
    EXPECT_EQ(queue->backoffMs(), 10'000);
}

TEST_F(ChatMediaQueueTest, UploadedItemWaitsForXmppWithoutUploadingAgain)
{
    sender.connected = false;
    store.rows.insert("p1", picture("p1"));
    auto queue = makeQueue();
    queue->start();
    clock.advance(30'000);

    EXPECT_EQ(uploader.calls.size(), 1);
    // The stage and the server's path are stored before the send is tried, which is what spares a
    // second upload.
    EXPECT_EQ(store.rows["p1"].stage, 1);
    EXPECT_EQ(store.rows["p1"].content, "/srv/p1.jpg");
    // Waiting for the connection is not a failure, so it does not use up any of the 200 attempts.
    EXPECT_EQ(store.rows["p1"].retryCount, 0);
    EXPECT_EQ(host.bodies.value("p1"), "/srv/p1.jpg");
    // The message's state is not touched until the stanza is out; only its body already shows the
    // server's path.
    EXPECT_TRUE(host.states.isEmpty());

    sender.connected = true;
    queue->onConnected();
    ASSERT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(sender.sent[0].body, "/srv/p1.jpg");
    EXPECT_EQ(sender.sent[0].msgType, 7);
    EXPECT_EQ(uploader.calls.size(), 1);
    EXPECT_FALSE(store.rows.contains("p1"));
    EXPECT_EQ(host.states.value("p1"), 1);
    EXPECT_EQ(host.deliveryChecks, QStringList{"p1"});
}

TEST_F(ChatMediaQueueTest, RestartResumesStoredItemsWithoutUploadingTwice)
{
    sender.connected = false;
    store.rows.insert("p1", picture("p1"));
    ChatPendingItem failing = picture("p2", kStart + 1);
    store.rows.insert("p2", failing);
    // The first outcome is for p1 and the second for p2, although different queues use them.
    uploader.outcomes = {true, false};
    {
        auto first = makeQueue();
        first->start(); // p1 uploaded and waits for XMPP, the pass ends
        first->dispose();
    }
    EXPECT_EQ(store.rows["p1"].stage, 1);

    sender.connected = true;
    clock.advance(10'000);
    // This queue knows nothing but the rows, so whatever it skips must have been recorded there.
    auto second = makeQueue();
    second->start();
    EXPECT_EQ(uploader.calls.size(), 2); // p1 was not uploaded again; p2 once, failing
    ASSERT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(sender.sent[0].id, "p1");
    EXPECT_EQ(store.rows["p2"].retryCount, 1);

    // The wait of 10 s for p2 is over, and with the outcomes used up its upload succeeds.
    clock.advance(10'000);
    EXPECT_EQ(uploader.calls.size(), 3);
    EXPECT_EQ(sender.sent.size(), 2);
    EXPECT_TRUE(store.rows.isEmpty());
}

TEST_F(ChatMediaQueueTest, AfterTheStanzaWentOutNothingIsCountedOrSentTwice)
{
    store.rows.insert("p1", picture("p1"));
    // The removal and the state update fail after the stanza is written. Counting that as a failed
    // attempt would lead to the message being sent again.
    store.failDeleteOf = {"p1"};
    host.failStateUpdate = true;
    auto queue = makeQueue();
    queue->start();

    EXPECT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(store.rows["p1"].retryCount, 0);
    EXPECT_EQ(queue->backoffMs(), 10'000);
    // The delivery check is begun even though the host could not store the new state.
    EXPECT_EQ(host.deliveryChecks, QStringList{"p1"});

    // Several ticks pass, and each finds a row that is due but already sent.
    clock.advance(30'000); // the row is still there: removed again, not sent again
    EXPECT_EQ(sender.sent.size(), 1);
    store.failDeleteOf.clear();
    clock.advance(10'000);
    EXPECT_FALSE(store.rows.contains("p1"));
    EXPECT_EQ(sender.sent.size(), 1);
}

TEST_F(ChatMediaQueueTest, StoppedQueueWritesAndSendsNothingMore)
{
    store.rows.insert("p1", picture("p1"));
    // Declared before the hook, which captures the pointer by reference.
    std::unique_ptr<ChatMediaQueue> queue = makeQueue();
    uploader.during = [&queue] { queue->dispose(); }; // log-out during the upload
    queue->start();
    EXPECT_TRUE(sender.sent.isEmpty());
    // The upload went through, but a disposed queue does not write its result; the row stays as it
    // was for the next log-in.
    EXPECT_EQ(store.rows["p1"].stage, 0);
    EXPECT_EQ(store.rows["p1"].retryCount, 0);

    uploader.during = nullptr;
    clock.advance(60'000);
    EXPECT_EQ(uploader.calls.size(), 1);
    // Disposing also ends the tick, so nothing can wake the queue again.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ChatMediaQueueTest, OnlyTheAccountThatQueuedItUploads)
{
    auto queue = makeQueue();
    // Changed after the queue was made, and the queue keeps to the account it was made for.
    account = QStringLiteral("carol"); // another member signed in
    store.rows.insert("p1", picture("p1"));
    queue->start();
    clock.advance(30'000);
    runVoidTask(queue->enqueue(picture("p2")));
    EXPECT_TRUE(uploader.calls.isEmpty());
    // The item is still stored; it is just not uploaded under the wrong account.
    EXPECT_EQ(store.rows.size(), 2);
}

TEST_F(ChatMediaQueueTest, TriggersRunPasses)
{
    auto queue = makeQueue();
    queue->start();
    int notified = 0;
    QObject::connect(queue.get(), &ChatMediaQueue::changed, [&] { ++notified; });

    runVoidTask(queue->enqueue(picture("p1")));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(sender.sent.size(), 1);

    // Put straight into the store, past enqueue, so that only the trigger under test can bring it
    // to the queue.
    store.rows.insert("p2", picture("p2"));
    queue->didChangeAppLifecycleState(Qt::ApplicationActive);
    // The network may have changed while the app was in the background, so its state is asked for
    // again.
    EXPECT_EQ(network.refreshes, 1);
    EXPECT_EQ(sender.sent.size(), 2);

    store.rows.insert("p3", picture("p3"));
    queue->onConnected();
    EXPECT_EQ(sender.sent.size(), 3);

    store.rows.insert("p4", picture("p4"));
    clock.advance(10'000);
    EXPECT_EQ(sender.sent.size(), 4);
}

TEST_F(ChatMediaQueueTest, ReadErrorEndsThePassAndTheNextTriggerRunsAgain)
{
    store.rows.insert("p1", picture("p1"));
    store.failDue = true;
    auto queue = makeQueue();
    queue->start();
    // The busy mark has to be cleared on an error as well, or every later trigger would be taken
    // for one during a pass and ignored.
    EXPECT_FALSE(queue->isBusy());
    store.failDue = false;
    queue->onConnected();
    EXPECT_EQ(sender.sent.size(), 1);
}

TEST_F(ChatMediaQueueTest, VideoAndLectureBodiesAndThumbnails)
{
    // Only a thumbnail in a folder named cache is the queue's to delete; the lecture's lies beside
    // its film and must stay.
    QDir(dir.path()).mkpath("cache");
    ChatPendingItem video = picture("v1");
    video.msgType = 24;
    video.localPath = file("v1.mp4");
    // The uploader is given the name without its suffix, while the lecture's has none and is
    // passed unchanged.
    video.fileName = QStringLiteral("alice-20240101-abc.mp4");
    video.thumbPath = file("cache/v1.jpg");
    store.rows.insert(video.id, video);

    ChatPendingItem lecture = picture("l1", kStart + 1);
    lecture.msgType = 25;
    lecture.chatType = 1;
    lecture.localPath = file("l1.mp4");
    lecture.fileName = QStringLiteral("l1");
    lecture.thumbPath = file("l1.jpg");
    // A length that is already known is handed on as it is; the video has none, so it is measured.
    lecture.duration = QStringLiteral("01:02");
    lecture.limitTime = 99;
    store.rows.insert(lecture.id, lecture);

    auto queue = makeQueue();
    queue->start();

    ASSERT_EQ(uploader.calls.size(), 2);
    EXPECT_EQ(uploader.calls[0].baseName, "alice-20240101-abc");
    EXPECT_EQ(uploader.calls[0].duration, "00:05"); // measured by the callback
    EXPECT_EQ(uploader.calls[1].baseName, "l1");
    EXPECT_EQ(uploader.calls[1].duration, "01:02");
    ASSERT_EQ(sender.sent.size(), 2);
    // The body says 00:07 and not the 00:05 handed to the uploader, so the length is not simply
    // copied from the request.
    EXPECT_EQ(sender.sent[0].body, QStringLiteral("video_path≫/srv/alice-20240101-abc.mp4∯img_path≫/srv/"
                                                  "alice-20240101-abc.jpg∯duration≫00:07"));
    EXPECT_EQ(
        sender.sent[1].body,
        QStringLiteral("video_name≫讲座∯img_path≫/srv/l1.jpg∯video_path≫/srv/l1.mp4∯limit_time≫99∯duration≫00:07"));
    EXPECT_TRUE(sender.sent[1].isGroup);
    EXPECT_FALSE(QFile::exists(video.thumbPath)); // made in a cache folder: removed
    EXPECT_TRUE(QFile::exists(lecture.thumbPath));
}

TEST_F(ChatMediaQueueTest, VideoWithoutThumbnailFailsEachAttempt)
{
    ChatPendingItem video = picture("v1");
    video.msgType = 24;
    // A path to a file that does not exist. The film itself is there, so the item counts a failure
    // and is not given up at once.
    video.thumbPath = dir.filePath("gone.jpg");
    store.rows.insert(video.id, video);
    ChatPendingItem odd = picture("x1", kStart + 1);
    // A type the queue cannot upload fails in the same counted way and does not stop the pass.
    odd.msgType = 9;
    store.rows.insert(odd.id, odd);

    auto queue = makeQueue();
    queue->start();
    EXPECT_TRUE(uploader.calls.isEmpty());
    EXPECT_EQ(store.rows["v1"].retryCount, 1);
    EXPECT_EQ(store.rows["x1"].retryCount, 1);
}

TEST_F(ChatMediaQueueTest, RetryMessageRequeuesOnlyLocalMedia)
{
    auto queue = makeQueue();
    ChatMessage uploadedPicture;
    uploadedPicture.messageId = QStringLiteral("1700000000001");
    uploadedPicture.chatName = QStringLiteral("bob");
    uploadedPicture.msgType = 7;
    uploadedPicture.msg = QStringLiteral("/srv/a.jpg");
    // The body is a server path with no local file behind it, so there is nothing to upload and
    // the caller has to retry by other means.
    EXPECT_EQ(runTask(queue->retryMessage(uploadedPicture)), false);

    ChatMessage voice = uploadedPicture;
    voice.msgType = 8;
    voice.msg = file("v.m4a");
    voice.voiceTime = 7;
    // Kept offline so that the message stays in state 2; a stanza that went out would turn it to
    // 1.
    sender.connected = false;
    EXPECT_EQ(runTask(queue->retryMessage(voice)), true);
    EXPECT_EQ(host.states.value(voice.messageId), 2);
    ASSERT_EQ(uploader.calls.size(), 1);
    EXPECT_EQ(uploader.calls[0].type, "voice");
    // For a voice clip the length is the plain number of seconds and not minutes and seconds.
    EXPECT_EQ(uploader.calls[0].duration, "7");
}

TEST_F(ChatMediaQueueTest, PendingFromMessage)
{
    ChatMessage video;
    video.messageId = QStringLiteral("1700000000001");
    video.chatName = QStringLiteral("room");
    video.chatType = 1;
    video.msgType = 25;
    // A time of 0 counts as unknown and is replaced by the clock's present time.
    video.createTime = 0;
    video.msg = QStringLiteral("video_path≫") + file("l.mp4") +
                QStringLiteral("∯img_path≫http://x/a.jpg∯video_name≫Talk∯limit_time≫12x∯duration≫00:09");
    const std::optional<ChatPendingItem> item = ChatMediaQueue::pendingFromMessage(video);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->msgType, 25);
    // A thumbnail on a server cannot be uploaded from here, so the field is left empty.
    EXPECT_EQ(item->thumbPath, "");
    EXPECT_EQ(item->title, "Talk");
    // "12x" is not a number as a whole, so it gives 0 and not 12.
    EXPECT_EQ(item->limitTime, 0);
    EXPECT_EQ(item->duration, "00:09");
    EXPECT_EQ(item->createTime, kStart);
    EXPECT_TRUE(item->fileName.endsWith(".mp4"));

    // A film that is already on a server has nothing left to upload, so no item is made.
    video.msg = QStringLiteral("video_path≫https://x/v.mp4");
    EXPECT_FALSE(ChatMediaQueue::pendingFromMessage(video));
    video.msgType = 1;
    EXPECT_FALSE(ChatMediaQueue::pendingFromMessage(video));
}

TEST(ChatMediaQueueParseTest, ParseTvModel)
{
    // Fields are split at ∯ and then at ≫. The second a replaces the first, the field with an
    // empty key and the one without ≫ are dropped, and a and b remain.
    const QHash<QString, QString> map = ChatMediaQueue::parseTvModel(QStringLiteral("a≫1∯b≫2∯a≫3∯≫4∯c"));
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value("a"), "3");
    EXPECT_EQ(map.value("b"), "2");
}

TEST_F(ChatMediaQueueTest, QueueDestroyedDuringAFailingUploadTouchesNothing)
{
    store.rows.insert("p1", picture("p1"));
    uploader.alwaysFail = true;
    uploader.pause.close();
    auto queue = makeQueue();
    queue->start();
    // Makes sure that the upload really hangs, as the rest would prove nothing otherwise.
    ASSERT_EQ(uploader.pause.held(), 1);

    queue.reset();         // the log-out disposes of the queue while the upload runs
    uploader.pause.open(); // the upload fails now

    // The upload's failure comes back to a queue that no longer exists, so the code after the wait
    // must leave without counting, reporting or reaching for its members.
    EXPECT_EQ(store.rows["p1"].retryCount, 0);
    EXPECT_EQ(store.rows["p1"].nextAttemptAt, kStart);
    EXPECT_TRUE(host.states.isEmpty());
    EXPECT_EQ(host.reloads, 0);
}

TEST_F(ChatMediaQueueTest, TriggersDuringAPassGiveOneUpload)
{
    store.rows.insert("p1", picture("p1"));
    uploader.pause.close();
    auto queue = makeQueue();
    queue->start();
    ASSERT_EQ(uploader.pause.held(), 1);

    // Each of these would begin a pass on an idle queue. Here they must not, or p1, which is still
    // stage 0, would be uploaded a second time.
    queue->onConnected();
    queue->didChangeAppLifecycleState(Qt::ApplicationActive);
    network.set(true);
    clock.advance(ChatMediaQueue::kTickMs);
    // Enqueue stores the item and returns, although the running pass is still held.
    ASSERT_TRUE(runVoidTask(queue->enqueue(picture("p2", kStart + 1))));
    EXPECT_EQ(uploader.calls.size(), 1);

    uploader.pause.open();
    ASSERT_EQ(uploader.calls.size(), 2); // the running pass took the new item too
    EXPECT_EQ(uploader.calls[0].fileName, "p1.jpg");
    EXPECT_EQ(uploader.calls[1].fileName, "p2.jpg");
    ASSERT_EQ(sender.sent.size(), 2);
    EXPECT_TRUE(store.rows.isEmpty());
}

// A log-out or an account switch while the upload is being recorded: the stanza is not written.
TEST_F(ChatMediaQueueTest, StopAfterTheUploadSendsNothing)
{
    for (const bool switchAccount : {false, true}) {
        SCOPED_TRACE(switchAccount ? "another member" : "disposed");
        store.rows.clear();
        sender.sent.clear();
        account = QStringLiteral("alice");
        store.rows.insert("p1", picture("p1"));
        // Closed from inside the upload because the pass reads the store earlier; a gate closed
        // before start would hold that read instead.
        uploader.during = [this] { store.pause.close(); }; // holds the write of the upload's result
        auto queue = makeQueue();
        queue->start();
        ASSERT_EQ(store.pause.held(), 1);

        uploader.during = nullptr;
        // The account is looked at again after the write, since it can change during any wait.
        if (switchAccount)
            account = QStringLiteral("carol");
        else
            queue->dispose();
        store.pause.open();
        // The upload's result is kept but the send is left out, as the stanza would go out after
        // the log-out or under another member.
        EXPECT_TRUE(sender.sent.isEmpty());
        EXPECT_EQ(store.rows["p1"].stage, 1); // uploaded once: a later pass only sends
        EXPECT_EQ(store.rows["p1"].retryCount, 0);
    }
}

TEST_F(ChatMediaQueueTest, RestartAfterTheStanzaWentOutSendsNothingTwice)
{
    store.rows.insert("p1", picture("p1"));
    // The row outlives its stanza, as when the app ends between the send and the removal.
    store.failDeleteOf = {"p1"};
    {
        auto first = makeQueue();
        first->start(); // sent; the row could not be removed before the app ended
    }
    ASSERT_EQ(sender.sent.size(), 1);
    ASSERT_TRUE(store.rows.contains("p1"));

    store.failDeleteOf.clear();
    // The new queue has no memory of the send, so the mark that it happened must be in the stored
    // row. All it does is remove the row.
    auto second = makeQueue();
    second->start();
    EXPECT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(uploader.calls.size(), 1);
    EXPECT_FALSE(store.rows.contains("p1"));
    // Still a single check: the second queue does not begin another for the same message.
    EXPECT_EQ(host.deliveryChecks, QStringList{"p1"});
}

TEST_F(ChatMediaQueueTest, ItemWhoseFileVanishedFailsAtOnce)
{
    ChatPendingItem item = picture("p1");
    // A missing file will not come back, so the item does not go through 200 attempts but is
    // removed and marked as failed in its first pass.
    QFile::remove(item.localPath);
    store.rows.insert(item.id, item);
    ChatPendingItem uploaded = picture("p2", kStart + 1); // uploaded before its file went: still sent
    QFile::remove(uploaded.localPath);
    // At stage 1 the file is no longer needed; the stored server path is all that the stanza
    // takes.
    uploaded.stage = 1;
    uploaded.content = QStringLiteral("/srv/p2.jpg");
    store.rows.insert(uploaded.id, uploaded);
    auto queue = makeQueue();
    queue->start();

    EXPECT_TRUE(uploader.calls.isEmpty());
    EXPECT_TRUE(store.rows.isEmpty());
    EXPECT_EQ(host.states.value("p1"), 3);
    ASSERT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(sender.sent[0].id, "p2");
}
