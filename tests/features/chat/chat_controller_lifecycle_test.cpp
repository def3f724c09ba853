/*
 * Checks how ChatController starts, stops and follows its connection, from the first start to
 * log-out and to being replaced by a login elsewhere, and how it fills the conversation list. The
 * tests act from outside: they emit the service's signals, close gates to hold work midway and
 * move the fake clock. They then compare call counts, notifications and the lists. Much of the
 * controller's work goes on after a call returns, so tests wait for a condition first. Where
 * nothing should happen, they run the event loop once before comparing.
 */
#include "chat_controller_fixture.h"

#include "features/chat/conversation_list_model.h"

namespace {

using State = XmppConnectionState;

// The type stands both in the event and in its map, next to an empty jsonStr, so these tests
// exercise the reaction to the type and not to a payload.
XmppPushEvent push(const QString& type)
{
    return XmppPushEvent{type, {{QStringLiteral("type"), type}, {QStringLiteral("jsonStr"), QString()}}};
}

TEST_F(ChatControllerTest, StartsOnceAndConnects)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    EXPECT_TRUE(controller->started());
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(service.connects, 1);
    EXPECT_EQ(pushSyncs.calls, QStringList{"attach"});
    ASSERT_NE(controller->mediaQueue(), nullptr);
    EXPECT_TRUE(server.calls.isEmpty()); // not connected: no sync yet
    // Taken after the first start, so the comparison below covers just what the second call does.
    const int before = notifications;

    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    EXPECT_EQ(service.connects, 1);
    EXPECT_EQ(notifications, before); // no reload either
}

TEST_F(ChatControllerTest, AlreadyConnectedSyncsAtOnceAndTheNextConnectIsARisingEdge)
{
    // Set without a signal: the service was connected before the controller began to listen.
    service.current = State::connected;
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    // Both conditions are needed. Before the sync begins it is not running either, so the flag
    // alone could end the wait too early.
    ASSERT_TRUE(waitUntil([&] { return !controller->offlineSyncRunning() && !server.calls.isEmpty(); }));
    const qsizetype after = server.calls.size();
    // The controller's own state follows the signals and not the service's current value. That is
    // why the first connected signal below still counts as a rising edge and starts another sync.
    EXPECT_EQ(controller->connectionState(), State::disconnected);

    service.setState(State::connected);
    ASSERT_TRUE(waitUntil([&] { return server.calls.size() > after && !controller->offlineSyncRunning(); }));
    EXPECT_EQ(controller->connectionState(), State::connected);
    EXPECT_TRUE(controller->connected());

    // Staying connected is no edge.
    const qsizetype settled = server.calls.size();
    service.setState(State::connected);
    // Gives a sync that was wrongly queued the chance to show up before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.calls.size(), settled);
}

TEST_F(ChatControllerTest, AConnectionThatFlapsDuringASyncStartsNoSecondOneAndEachLaterEdgeOneMore)
{
    openStore();
    setInstallTime(kStart);
    save(outgoing("before-install", 1)); // stored, yet no id after the install time: the sync ends in the fallback
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    // Closed before the connection comes up, so that the very first page query is caught.
    server.offlinePause.close();
    service.setState(State::connected);
    ASSERT_TRUE(waitUntil([&] { return server.offlinePause.held() == 1; }));
    // Taken over and reconnected three times while the first page is asked for.
    for (int i = 0; i < 3; ++i) {
        // Each pair of signals is a rising edge, and each falls into the sync that is still held
        // at its first page.
        service.setState(State::failed);
        service.setState(State::connected);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(server.calls.size(), 1);
    server.offlinePause.open();
    ASSERT_TRUE(waitUntil([&] { return !controller->offlineSyncRunning(); }));
    // The four edges so far led to a single sync, made of one page query and one gap query.
    EXPECT_EQ(server.callsOf("getOffLineChats").size(), 1);
    EXPECT_EQ(server.callsOf("checkLeakMsgs").size(), 1);

    for (int i = 0; i < 2; ++i) {
        service.setState(State::failed);
        service.setState(State::connected);
        // The sync has to end before the next edge, or that edge would fall into it and start
        // nothing. One sync above and two here make the 3 of each query below.
        ASSERT_TRUE(waitUntil([&] { return !controller->offlineSyncRunning(); }));
    }
    EXPECT_EQ(server.callsOf("getOffLineChats").size(), 3);
    EXPECT_EQ(server.callsOf("checkLeakMsgs").size(), 3);
}

TEST_F(ChatControllerTest, FailedStoreOpenLowersStartedSoALaterStartRetries)
{
    // An account name with a path step in it makes opening the store fail, so the start ends with
    // an exception before the service is asked to connect.
    useChatAccount(QStringLiteral("../escape"));
    EXPECT_ANY_THROW(runVoidTask(controller->ensureStarted()));
    EXPECT_FALSE(controller->started());
    EXPECT_EQ(service.connects, 0);

    useChatAccount(QStringLiteral("alice"));
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    EXPECT_TRUE(controller->started());
    EXPECT_EQ(service.connects, 1);
}

TEST_F(ChatControllerTest, ResumeActsOnTheConnectionState)
{
    controller->didChangeAppLifecycleState(Qt::ApplicationActive); // not started: nothing
    EXPECT_EQ(service.connects, 0);
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));

    // Set without a signal, so the resume has to ask the service for its state.
    service.current = State::failed;
    controller->didChangeAppLifecycleState(Qt::ApplicationActive);
    // One connect from the start and one from the resume. While the service is already connecting,
    // the next resume adds none.
    EXPECT_EQ(service.connects, 2);
    service.current = State::connecting;
    controller->didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_EQ(service.connects, 2);
    service.current = State::connected;
    // Becoming inactive sends no presence even though the service is connected; the change to
    // active that follows sends one.
    controller->didChangeAppLifecycleState(Qt::ApplicationInactive);
    EXPECT_EQ(service.presences, 0);
    controller->didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_TRUE(waitUntil([&] { return service.presences == 1; }));
}

TEST_F(ChatControllerTest, TwoOtherLoginPushesLogOutOnceAndNotifyOnce)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    const int before = notifications;
    // The two pushes come without the event loop running in between, so the second arrives right
    // behind the first and must not start a second log-out.
    emit service.pushEvents(push("OtherLogin"));
    emit service.pushEvents(push("OtherLogin"));
    ASSERT_TRUE(waitUntil([&] { return !controller->started(); }));
    // Lets work still queued by the second push run before the counts are compared.
    QCoreApplication::processEvents();

    EXPECT_TRUE(controller->kickedByOtherLogin());
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(service.disconnects, 1);
    // The whole departure gives one notification, although the kicked flag, the connection and the
    // started state have changed.
    EXPECT_EQ(notifications, before + 1);
    EXPECT_EQ(pushSyncs.calls, (QStringList{"attach", "detachScore", "detachAvatar"}));

    controller->clearKickedByOtherLogin();
    EXPECT_FALSE(controller->kickedByOtherLogin());
    EXPECT_EQ(notifications, before + 2);
    controller->clearKickedByOtherLogin(); // already lowered: no notification
    EXPECT_EQ(notifications, before + 2);
}

TEST_F(ChatControllerTest, OtherLoginDisconnectsAndNotifiesEvenWhenThePreferencesStay)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    // The callback for leaving throws from now on. The disconnect, the flag and the notification
    // must come about all the same.
    failLogout = true;
    const int before = notifications;
    emit service.pushEvents(push("OtherLogin"));
    ASSERT_TRUE(waitUntil([&] { return notifications > before; }));
    EXPECT_EQ(service.disconnects, 1);
    EXPECT_TRUE(controller->kickedByOtherLogin());
    EXPECT_FALSE(controller->started());
}

TEST_F(ChatControllerTest, OtherPushesAreLeftToTheirListeners)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    emit service.pushEvents(push("PushUserScore"));
    emit service.pushEvents(push("muc"));
    // An event with an empty type, which must pass without effect just like the named ones.
    emit service.pushEvents(XmppPushEvent{});
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->kickedByOtherLogin());
    EXPECT_EQ(leaves, 0);
}

TEST_F(ChatControllerTest, KickOutEndsTheOldAccountsDeliveryChecks)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    // Timers that already run after the start. runChecks needs their number so that it does not
    // take them for delivery checks.
    const int baseline = clock.pendingTimers();
    // Two failed questions leave the first message undecided: it drops out of confirmingIds and is
    // kept in pendingChecks.
    server.checks = {FakeOfflineServer::Check::fails, FakeOfflineServer::Check::fails};
    ASSERT_TRUE(runVoidTask(controller->sendText("bob", "hello")));
    runChecks(baseline); // undecided
    ASSERT_EQ(controller->pendingChecks().size(), 1);
    // The clock is not moved after this send, so its check is still waiting. The kick-out thus
    // meets one undecided and one running check, and has to clear both.
    ASSERT_TRUE(runVoidTask(controller->sendText("carol", "second")));
    ASSERT_EQ(controller->confirmingIds().size(), 1);

    emit service.pushEvents(push("OtherLogin"));
    ASSERT_TRUE(waitUntil([&] { return !controller->started(); }));
    EXPECT_TRUE(controller->pendingChecks().isEmpty());
    EXPECT_TRUE(controller->confirmingIds().isEmpty());
    EXPECT_EQ(controller->mediaQueue(), nullptr);

    // The next member signs in; the old check's wait ends and nothing is asked or written for it.
    useChatAccount(QStringLiteral("bob"));
    const qsizetype asked = server.calls.size();
    // Far enough for the wait of the second check to end. An unchanged call count shows that it
    // asks no question under the new account.
    clock.advance(60'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.calls.size(), asked);
}

TEST_F(ChatControllerTest, LogOutStopsTheOldAccountsWork)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    // Leaves one delivery check waiting and one conversation in the list, so there is something
    // for the log-out to stop and to empty.
    ASSERT_TRUE(runVoidTask(controller->sendText("bob", "hello")));
    ASSERT_EQ(controller->confirmingIds().size(), 1);
    ASSERT_EQ(controller->conversations().size(), 1);

    ASSERT_TRUE(runVoidTask(controller->stopForLogout()));
    EXPECT_FALSE(controller->started());
    EXPECT_EQ(service.disconnects, 1);
    EXPECT_TRUE(controller->confirmingIds().isEmpty());
    EXPECT_TRUE(controller->conversations().isEmpty());
    EXPECT_EQ(controller->mediaQueue(), nullptr);

    // The next member's chat starts afresh; the old check's wait ends without a question.
    useChatAccount(QStringLiteral("carol"));
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    // Lets the old check's wait run out while the next member's chat is already started. The
    // service is disconnected, so no sync adds calls of its own.
    clock.advance(30'000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.callsOf("checkLeakMsgs").isEmpty());
    EXPECT_NE(controller->mediaQueue(), nullptr);
}

TEST_F(ChatControllerTest, ClearUserDataEmptiesEverythingEvenWhenTheDisconnectFails)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    ASSERT_TRUE(runVoidTask(controller->sendText("bob", "hello")));
    ASSERT_EQ(controller->conversations().size(), 1);
    service.failDisconnect = true;
    // Starts at -1, a value the counter never has, so a missing notification cannot pass for one.
    int lastNotifiedLogouts = -1;
    // Overwritten by each notification, so at the end it holds the number of preference clears at
    // the time of the last one.
    QObject::connect(controller.get(), &ChatController::changed, [&] { lastNotifiedLogouts = logouts; });

    // The task itself must end normally: the failing disconnect is neither passed on nor allowed
    // to cut the clearing short.
    ASSERT_TRUE(runVoidTask(controller->clearUserData()));
    EXPECT_FALSE(controller->started());
    EXPECT_TRUE(controller->conversations().isEmpty());
    EXPECT_EQ(controller->conversationModel()->rowCount(), 0);
    EXPECT_EQ(mediaClears, 1);
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(lastNotifiedLogouts, 1); // the last notification comes after the preferences were cleared
    EXPECT_TRUE(controller->confirmingIds().isEmpty());
}

TEST_F(ChatControllerTest, DisconnectKeepsTheListAndAStartAgainWorks)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    service.setState(State::connected);
    ASSERT_TRUE(runVoidTask(controller->disconnect()));
    EXPECT_FALSE(controller->started());
    EXPECT_EQ(controller->connectionState(), State::disconnected);
    EXPECT_EQ(service.disconnects, 1);

    // Pushes no longer reach the controller.
    emit service.pushEvents(push("OtherLogin"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->kickedByOtherLogin());

    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    EXPECT_EQ(service.connects, 2);
}

TEST_F(ChatControllerTest, ListIsFilledWithRoomAndMemberNames)
{
    openStore();
    // The contact store is opened here because the room has to be saved before the first message
    // arrives.
    ASSERT_TRUE(runVoidTask(ContactDao::instance().open()));
    Room room;
    room.roomName = "devgroup1";
    room.nickname = "Dev room";
    room.avatar = "/rooms/dev.jpg";
    room.whos = "alice";
    ASSERT_TRUE(runVoidTask(ContactDao::instance().saveRoom(room)));
    User bob;
    bob.username = "bob";
    bob.nickname = "Bobby";
    bob.avatar = "/a/bob.jpg";
    members.users.insert("bob", bob);
    User quiet;
    quiet.username = "carol"; // no nickname: keeps the store's title
    members.users.insert("carol", quiet);

    ASSERT_TRUE(runVoidTask(controller->receive(
        XmppChatMessage{"devgroup1@group.localhost/bob", "room hi", "g1", "1700000000", "groupchat", {}})));
    // The clock moves on by a millisecond before each of the two private messages, which makes
    // carol newer than the room and bob the newest. The list is expected in the order bob, carol,
    // room.
    clock.setNow(kStart + 1);
    ASSERT_TRUE(runVoidTask(controller->receive(XmppChatMessage{"carol@localhost", "c", "c1", "0", "chat", {}})));
    clock.setNow(kStart + 2);
    ASSERT_TRUE(runVoidTask(controller->receive(XmppChatMessage{"bob@localhost", "b", "b1", "0", "chat", {}})));
    // Names and avatars are filled in after receive has returned, so the test waits for the last
    // titles to appear.
    ASSERT_TRUE(waitUntil([&] {
        const auto& list = controller->conversations();
        return list.size() == 3 && list[0].title == "Bobby" && list[2].title == "Dev room";
    }));
    const auto list = controller->conversations();
    EXPECT_EQ(list[0].avatar, "/a/bob.jpg");
    // The directory knows carol but has no nickname for her, and an empty nickname must not
    // replace the title.
    EXPECT_EQ(list[1].title, "carol");
    EXPECT_EQ(list[2].avatar, "/rooms/dev.jpg");

    ConversationListModel* model = controller->conversationModel();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->data(model->index(0), ConversationListModel::TitleRole), "Bobby");
    EXPECT_EQ(model->data(model->index(0), ConversationListModel::UnreadBadgeRole), "1");
    EXPECT_EQ(model->data(model->index(2), ConversationListModel::IsRoomRole), true);

    // One unread message in each of the three conversations. Opening bob's marks his as read,
    // which leaves 2.
    EXPECT_EQ(*runTask(controller->getAllUnreadCount()), 3);
    ASSERT_TRUE(runVoidTask(controller->openConversation("bob")));
    EXPECT_EQ(*runTask(controller->getAllUnreadCount()), 2);
    EXPECT_EQ(*runTask(controller->peerAvatarOf("devgroup1")), "/rooms/dev.jpg");
    // Forgets the look-ups of the list fill, so that the empty list below speaks for the next call
    // alone.
    members.asked.clear();
    // This room was never saved, yet its name is still taken for a room's: the avatar is empty and
    // the member directory is not asked.
    EXPECT_EQ(*runTask(controller->peerAvatarOf("devgroup9")), "");
    EXPECT_TRUE(members.asked.isEmpty()); // a room never asks the member directory
    EXPECT_EQ(*runTask(controller->peerAvatarOf("bob")), "/a/bob.jpg");
    EXPECT_TRUE(*runTask(controller->deleteConversation("carol")));
    // Deleting the conversation takes its messages along, not just its row in the list.
    EXPECT_TRUE(runTask(controller->messagesOf("carol"))->isEmpty());
}

TEST(ConversationListModelTest, BadgeAndPreview)
{
    EXPECT_EQ(ConversationListModel::badgeOf(0), "");
    // 99 is the last count shown as a number; from 100 on the badge reads "99+".
    EXPECT_EQ(ConversationListModel::badgeOf(99), "99");
    EXPECT_EQ(ConversationListModel::badgeOf(100), "99+");
    ChatMessage text;
    text.msgType = 1;
    text.msg = "hello";
    EXPECT_EQ(ConversationListModel::previewOf(text), "hello");
    ChatMessage picture;
    picture.msgType = 7;
    picture.msg = "/srv/p.jpg";
    // Only the negative is checked, as the preview text may depend on the language: the path of
    // the picture must not be shown.
    EXPECT_NE(ConversationListModel::previewOf(picture), "/srv/p.jpg");
}

} // namespace

namespace {

TEST_F(ChatControllerTest, AReloadKeepsKnownTitlesAndAvatarsUntilTheFillReplacesThem)
{
    openStore();
    User bob;
    bob.username = "bob";
    bob.nickname = "Bobby";
    bob.avatar = "/a/bob.jpg";
    members.users.insert("bob", bob);
    ASSERT_TRUE(runVoidTask(controller->receive(XmppChatMessage{"bob@localhost", "b", "b1", "0", "chat", {}})));
    // The first fill has to be finished, or there would be no known title for the reload to keep.
    ASSERT_TRUE(waitUntil([&] { return controller->conversations().value(0).title == "Bobby"; }));

    // The next fill waits for the member directory: meanwhile the row keeps what was shown, not the store's name.
    members.pause.close();
    clock.setNow(kStart + 5);
    // This task ends although the member look-up is held, so receiving a message does not wait for
    // the names.
    ASSERT_TRUE(runVoidTask(controller->receive(XmppChatMessage{"bob@localhost", "again", "b2", "0", "chat", {}})));
    // Shows that the list was really reloaded, so the title and avatar below were carried over and
    // are not simply the old row.
    ASSERT_EQ(controller->conversations().value(0).lastMessage.messageId, "b2");
    EXPECT_EQ(controller->conversations().value(0).title, "Bobby");
    EXPECT_EQ(controller->conversations().value(0).avatar, "/a/bob.jpg");
    // Changed while the look-up is held. The fake reads its map after the gate, so the waiting
    // fill gets the new name and replaces the one that was kept.
    members.users["bob"].nickname = "Robert";
    members.pause.open();
    ASSERT_TRUE(waitUntil([&] { return controller->conversations().value(0).title == "Robert"; }));
}

} // namespace
