// Log-outs, restarts and second triggers that land while a step of the chat controller waits.

#include "chat_controller_fixture.h"

#include <set>

namespace {

using Check = FakeOfflineServer::Check;
using State = XmppConnectionState;

// A row in state 2 with no pending item has nothing left that would send it, so the start moves it
// to 3. "queued" has a pending item under the same id and keeps 2, and "sent" in state 1 is not
// touched.
TEST_F(ChatControllerTest, RowsLeftSendingFailAtStartUnlessQueued)
{
    openStore();
    network.online = false; // the queued item stays queued
    save(outgoing("stuck", 2));
    save(outgoing("queued", 2, 7, "/gone/p.jpg"));
    save(outgoing("sent", 1));
    // Also in state 2 without a pending item, but owned by carol: a start under alice must leave
    // other accounts' rows alone.
    ChatMessage foreign = outgoing("foreign", 2);
    foreign.whos = QStringLiteral("carol");
    save(foreign);
    ASSERT_TRUE(runVoidTask(store.savePending(ChatPendingItem{.id = "queued", .chatName = "bob", .msgType = 7})));

    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    EXPECT_EQ(row("stuck")->state, 3);
    EXPECT_EQ(row("queued")->state, 2);
    EXPECT_EQ(row("sent")->state, 1);
    useChatAccount(QStringLiteral("carol"));
    EXPECT_EQ(row("foreign")->state, 2);
    useChatAccount(QStringLiteral("alice"));

    // Failed, it offers its retry.
    EXPECT_TRUE(*runTask(controller->retryFailedMessage(*row("stuck"))));
    EXPECT_EQ(row("stuck")->state, 1);
}

// While its resend waits, a text row looks just like a stuck one: state 2 and no pending item. A
// restart at that moment must not fail it.
TEST_F(ChatControllerTest, RowResentByItsDeliveryCheckIsNotTakenForStuck)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    const int baseline = clock.pendingTimers();
    // An id is the clock's time at the send, so it is known beforehand and the server can be told
    // which message the checks ask for.
    const QString id = QString::number(kStart);
    server.checks = {Check::notFound, Check::notFound, Check::found};
    server.checkedId = id;
    ASSERT_TRUE(runVoidTask(controller->sendText("bob", "hello")));
    // Closed only after the first send went through, so the gate holds nothing but the resend.
    service.sendPause.close();
    clock.advance(ChatController::kFirstCheckMs);
    // The timer due at kStart + 24,000 shows that the first check was answered and the second one
    // set. Advancing the clock earlier would move it before that timer exists.
    ASSERT_TRUE(waitUntil([&] { return clock.hasTimerDueAt(kStart + 24'000); }));
    clock.advance(ChatController::kSecondCheckMs);
    ASSERT_TRUE(waitUntil([&] { return service.sendPause.held() == 1; })); // the resend waits
    ASSERT_EQ(row(id)->state, 2);

    ASSERT_TRUE(runVoidTask(controller->disconnect()));
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    EXPECT_EQ(row(id)->state, 2);

    service.sendPause.open();
    runChecks(baseline);
    EXPECT_EQ(row(id)->state, 1);
    // The first send and one resend: the restart added no third.
    EXPECT_EQ(service.sent.size(), 2);
}

// The write is held while alice logs out and fails only under carol. That late failure must
// neither fail alice's row nor count as a retry of her item.
TEST_F(ChatControllerTest, LogOutDuringAQueuedStanzaWriteLeavesTheItemForTheNextLogin)
{
    service.current = State::connected;
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    service.sendPause.close();
    ASSERT_TRUE(runVoidTask(controller->sendImage("bob", pictureFile("p.jpg"))));
    ASSERT_TRUE(waitUntil([&] { return service.sendPause.held() == 1; }));
    const QString id = QString::number(kStart);

    ASSERT_TRUE(runVoidTask(controller->stopForLogout()));
    // processEvents() does not deliver deferred deletes here, so they are flushed by hand. The
    // held write then resumes after its queue was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old queue is gone
    useChatAccount(QStringLiteral("carol"));
    service.failSends = true;
    service.sendPause.open(); // the write fails now
    QCoreApplication::processEvents();

    useChatAccount(QStringLiteral("alice"));
    EXPECT_EQ(row(id)->state, 2);
    const QList<ChatPendingItem> queued = *runTask(store.duePending());
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].retryCount, 0);
    EXPECT_EQ(queued[0].stage, 1);

    // Alice again: still queued, so not failed, and sent once the connection is up.
    service.failSends = false;
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    EXPECT_EQ(row(id)->state, 2);
    service.setState(State::connected);
    ASSERT_TRUE(waitUntil([&] { return row(id)->state == 1; }));
    EXPECT_EQ(service.sent.size(), 1);
    // Still one upload after two logins: the item was kept at stage 1, so only the stanza had to
    // be written again.
    EXPECT_EQ(uploader.calls.size(), 1);
}

// A retry needs a media queue, and this one comes while the log-out is still under way. A queue
// serving alice must not live on into carol's session.
TEST_F(ChatControllerTest, RetryDuringALogOutLeavesTheNextMemberAQueueOfTheirOwn)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    const ChatMessage failed = outgoing("1690000000000", 3, 7, pictureFile("a.jpg"));
    save(failed);
    service.disconnectPause.close();
    // Started without waiting for its end, since the log-out cannot finish while the disconnect
    // gate is closed.
    const auto logout = startTask(controller->stopForLogout());
    ASSERT_TRUE(waitUntil([&] { return service.disconnectPause.held() == 1; }));
    EXPECT_TRUE(*runTask(controller->retryFailedMessage(failed)));
    service.disconnectPause.open();
    ASSERT_TRUE(waitUntil([&] { return logout->done; }));

    useChatAccount(QStringLiteral("carol"));
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    ASSERT_NE(controller->mediaQueue(), nullptr);
    EXPECT_EQ(controller->mediaQueue()->account(), "carol");
    const QString carols = pictureFile("c.jpg");
    ASSERT_TRUE(runVoidTask(controller->sendImage("bob", carols)));
    // Looks at the last upload, as the retry of alice's picture may have made a call before it.
    ASSERT_TRUE(waitUntil([&] { return !uploader.calls.isEmpty() && uploader.calls.last().localPath == carols; }));
}

TEST_F(ChatControllerTest, AnOlderTitleFillNeverReplacesANewerList)
{
    openStore();
    for (const auto& [name, nickname] : {std::pair{"bob", "Bobby"}, std::pair{"carol", "Caro"}}) {
        User user;
        user.username = name;
        user.nickname = nickname;
        members.users.insert(name, user);
    }
    ASSERT_TRUE(runVoidTask(controller->receive(XmppChatMessage{"bob@localhost", "b", "b1", "0", "chat", {}})));
    // One millisecond later, so carol's conversation is the newer one and comes first in the list.
    clock.setNow(kStart + 1);
    ASSERT_TRUE(runVoidTask(controller->receive(XmppChatMessage{"carol@localhost", "c", "c1", "0", "chat", {}})));
    ASSERT_TRUE(waitUntil([&] { return controller->conversations().value(0).title == "Caro"; }));

    members.pause.close();
    ASSERT_TRUE(runVoidTask(controller->refreshConversations()));
    ASSERT_TRUE(waitUntil([&] { return members.pause.held() == 1; })); // its fill waits on a slow look-up
    // Lets later look-ups through while the one already held keeps waiting, so the newer fill can
    // overtake the older.
    members.pause.reopen();
    ASSERT_TRUE(*runTask(controller->deleteConversation("carol")));
    ASSERT_TRUE(waitUntil([&] { return controller->conversations().value(0).title == "Bobby"; }));

    // The older fill began when carol was still listed. Publishing its result would bring the
    // deleted conversation back.
    members.pause.releaseOne(); // the older fill ends now
    QCoreApplication::processEvents();
    ASSERT_EQ(controller->conversations().size(), 1);
    EXPECT_EQ(controller->conversations()[0].chatName, "bob");
}

// Ids come from the clock, so a second send at kStart has to move on to kStart + 1. With a shared
// id, the second picture would take the place of the first.
TEST_F(ChatControllerTest, SendsInOneMillisecondGetIdsOfTheirOwn)
{
    openStore();
    network.online = false; // nothing uploads
    ASSERT_TRUE(runVoidTask(controller->sendImage("bob", "/tmp/a.jpg")));
    ASSERT_TRUE(runVoidTask(controller->sendImage("bob", "/tmp/b.jpg")));
    EXPECT_EQ(row(QString::number(kStart))->msg, "/tmp/a.jpg");
    const std::optional<ChatMessage> secondRow = row(QString::number(kStart + 1));
    ASSERT_TRUE(secondRow);
    EXPECT_EQ(secondRow->msg, "/tmp/b.jpg");
    EXPECT_EQ(secondRow->createTime, kStart + 1);
    clock.setNow(kStart + 10);
    // Two items wait but one is handed out; the second follows once the first is deleted.
    const QList<ChatPendingItem> first = *runTask(store.duePending());
    ASSERT_TRUE(runVoidTask(store.deletePending(QString::number(kStart))));
    const QList<ChatPendingItem> second = *runTask(store.duePending());
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first[0].id, QString::number(kStart));
    EXPECT_EQ(second[0].id, QString::number(kStart + 1));

    // Once the clock is ahead again, the id is the time again.
    clock.setNow(kStart + 100);
    // The last id was kStart + 1 and the clock now reads kStart + 100, so the id is taken from the
    // clock and not counted on to kStart + 2.
    ASSERT_TRUE(runVoidTask(controller->sendText("bob", "later")));
    EXPECT_EQ(row(QString::number(kStart + 100))->msg, "later");
}

// All sends start before the test waits for any of them, so they overlap while taking their ids.
TEST_F(ChatControllerTest, AThousandSendsInOneLoopMakeAThousandRows)
{
    openStore();
    std::vector<std::shared_ptr<StartedTask>> sends;
    for (int i = 0; i < 1000; ++i)
        sends.push_back(startTask(controller->sendText("bob", QStringLiteral("m%1").arg(i))));
    ASSERT_TRUE(waitUntil([&] { return std::ranges::all_of(sends, [](const auto& s) { return s->done; }); }, 60000));
    for (const auto& s : sends)
        ASSERT_FALSE(s->error);

    // The limit lies above the 1000 expected rows, so surplus rows would show up in the count.
    const QList<ChatMessage> rows = *runTask(store.getMessages("bob", 2000));
    ASSERT_EQ(rows.size(), 1000);
    std::set<QString> ids;
    std::set<QString> bodies;
    for (const ChatMessage& m : rows) {
        ids.insert(m.messageId);
        bodies.insert(m.msg);
        EXPECT_EQ(m.state, 1);
    }
    // A set drops duplicates, so 1000 entries mean that no two rows share an id; the bodies show
    // likewise that no message was lost.
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(bodies.size(), 1000u);
    std::set<QString> stanzaIds;
    for (const auto& sent : service.sent)
        stanzaIds.insert(sent.id);
    // Each row's id is also the id its stanza went out with.
    EXPECT_EQ(stanzaIds, ids);
}

} // namespace
