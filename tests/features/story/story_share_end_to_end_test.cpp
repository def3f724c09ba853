// A story shared from the list goes through alice's real chat controller and Prosody: bob, a second client on
// the same server, receives it as a type 9 message with the exact body, one to one and through a room.
#include "core/l10n/app_strings.h"
#include "core/storage/database_factory.h"
#include "core/utils/async.h"
#include "features/chat/chat_controller.h"
#include "features/story/story_list_page_state.h"
#include "features/xmpp/message_extent_xml.h"
#include "features/xmpp/socket_xmpp_service.h"
#include "features/xmpp/xmpp_memory_account.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"
#include "features/xmpp/xmpp_utils.h"

#include "story_list_fixture.h"
#include "support/chat_member.h"
#include "support/prosody_server.h"
#include "support/real_peers.h"
#include "support/wait_until.h"

#include <QSslCertificate>

#include <gtest/gtest.h>

namespace {

// Upper limit for each wait on a real connection or delivery. The waits end as soon as their
// condition holds.
constexpr int kPeerWaitMs = 20000;
const QString kRoom = QStringLiteral("walk1group");

TEST(StoryShareEndToEnd, ASharedStoryReachesAMemberAndARoomAsType9WithTheExactBody)
{
    // Leaves before any server or shared setting is touched, so there is nothing to undo on this
    // path.
    if (!ProsodyServer::isInstalled())
        return missingPeer("prosody");
    StoryListFixture f;
    ASSERT_TRUE(f.server.isListening());
    ProsodyServer::Options options;
    options.accounts = {{"alice", "alice-pw"}, {"bob", "bob-pw"}};
    // The same service name goes into the client settings below. If the two differed, the room
    // would be addressed at a service the server does not have.
    options.roomService = "groupsvc";
    options.roomMembers = {{kRoom, {"alice", "bob"}}};
    ProsodyServer prosody(f.server.host(), options);
    ASSERT_TRUE(prosody.prepare()) << prosody.why().toStdString();
    ASSERT_TRUE(prosody.start()) << prosody.why().toStdString();
    XmppSettings settings;
    // The test server's certificate is signed by its own authority, which the clients must be told
    // to accept for TLS.
    settings.extraCaCertificates = QSslCertificate::fromPath(prosody.certificates().caCertPath);
    settings.groupRoomService = "groupsvc";
    // These settings are shared by the whole process, so they are in place before either client is
    // made and are reset at the end.
    XmppSettings::setShared(settings);
    f.server.onServlet("chat", [](const StandinRequest&) { return StandinReply::json("[]"); });
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    ASSERT_TRUE(runVoidTask(AppPrefs::setLoginedData("alice", "86", "1380000", "alice-pw", "alice", QString())));

    // Bob: a client of his own on the same server, keeping what reaches him.
    auto bobAccount = std::make_shared<XmppMemoryAccount>("bob", "bob-pw", prosody.host(), 1'600'000'000'002);
    SocketXmppService bob(bobAccount);
    QList<XmppChatMessage> received;
    // Connected before bob goes online, so no early message is missed.
    QObject::connect(&bob, &XmppService::messages, [&](const XmppChatMessage& m) { received << m; });
    // Starts the connection without waiting for it. Both clients have to be online before the
    // first share, which the waits below ensure.
    spawn(bob.connect(), "bob");

    std::unique_ptr<XmppService> service = XmppServiceFactory::create();
    // The controller works on the service it is given by plain pointer, so service is declared
    // first and outlives it.
    ChatController alice(chatMemberDeps(service.get()));
    ASSERT_TRUE(runVoidTask(alice.ensureStarted()));
    ASSERT_TRUE(waitUntil([&] { return alice.connected(); }, kPeerWaitMs)) << prosody.logText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return bob.state() == XmppConnectionState::connected; }, kPeerWaitMs));

    // The story as the server lists it: separators of the body inside its text go as they are.
    const QString content = QString::fromUtf8("Harbour walk ∯ tide ≫ low & <calm>");
    f.serverStory("alice", "20240105083000", content, "story/photo/1.jpg,story/photo/2.jpg");
    ASSERT_TRUE(f.load("alice"));
    User bobRecord;
    bobRecord.username = "bob";
    bobRecord.nickname = "Bobby";
    f.users = {bobRecord};
    Room room;
    room.roomName = kRoom;
    room.nickname = "Walkers";
    f.rooms = {room};
    StoryListServices services = f.services();
    // Replaces the fixture's sending with alice's real controller, so the share really crosses the
    // network. The lambda holds alice by reference, and she outlives the page state that calls it.
    services.sendShare = [&alice](QString chatName, qint64 msgType, QString body) {
        return alice.sendShare(std::move(chatName), msgType, std::move(body));
    };
    StoryListPageState state(services);
    state.setUsername("alice");
    QStringList toasts;
    int dialogs = 0;
    QObject::connect(&state, &StoryListPageState::toastRequested, [&](const QString& t) { toasts << t; });
    QObject::connect(&state, &StoryListPageState::shareDialogRequested, [&] { ++dialogs; });

    // Each field is written as name≫value∯. The text of the story contains both signs too, and
    // they must arrive unescaped, so the expected body is spelled out here rather than built by
    // the code under test.
    const QString body = QString::fromUtf8("username≫alice∯content≫") + content +
                         QString::fromUtf8("∯story_time≫20240105083000∯photos≫story/photo/1.jpg,story/photo/2.jpg∯");
    // In a room the sender's address is that of the room, so the bare name is the room's and not
    // alice's.
    const struct {
        QString target;
        QString type;
        QString from;
    } cases[] = {{"bob", "chat", "alice"}, {kRoom, "groupchat", kRoom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Counts are taken before sharing, so the waits react to this pass and not to the dialog
        // or message of the one before.
        const int before = dialogs;
        const qsizetype got = received.size();
        state.share(0);
        ASSERT_TRUE(waitUntil([&] { return dialogs == before + 1; }, kPeerWaitMs));
        // The answer is given once the dialog has been asked for, since share() reaches that point
        // later and not within the call.
        state.answerShare(true, c.target);
        ASSERT_TRUE(waitUntil([&] { return received.size() > got; }, kPeerWaitMs)) << prosody.logText().toStdString();
        const XmppChatMessage& m = received.last();
        EXPECT_EQ(m.body, body);
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(XmppUtils::bareName(m.from), c.from);
        EXPECT_EQ(MessageExtentXml::parse(m.extension).msgType, 9);
        ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty() && toasts.last() == AppStrings::shareSuccess(); }));
        // Without this, the success toast of the first target would satisfy the wait for the
        // second.
        toasts.clear();
    }

    // Both clients go offline while the settings they connected with still stand. After that the
    // shared settings are restored and the databases closed, so later tests in this process start
    // fresh.
    runVoidTask(alice.disconnect());
    runVoidTask(bob.disconnect());
    XmppSettings::setShared(XmppSettings{});
    shutdownDatabases();
}

} // namespace
