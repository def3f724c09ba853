// A picture alice picks on her chat page goes through her upload queue to the stand-in's upload servlet and, under the
// path the server gave it, through Prosody into bob's store; bob is this program started once more
// (ChatEndToEnd.Peer).

#include "core/storage/database_factory.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_page_state.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"

#include "member_store.h"
#include "chat_peers.h"
#include "support/chat_member.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/prosody_server.h"
#include "support/real_peers.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kAliceStart = 1'800'000'000'000;
constexpr qint64 kPicture = 7;

std::optional<ChatMessage> pictureOf(const QList<ChatMessage>& rows, qint64 inOrOut)
{
    for (const ChatMessage& m : rows) {
        if (m.msgType == kPicture && m.inOrOut == inOrOut)
            return m;
    }
    return std::nullopt;
}

TEST(ChatPictureEndToEnd, APickedPictureReachesBobsStoreAsTheServerPath)
{
    if (!qEnvironmentVariableIsEmpty("CHAT_E2E_PEER_DIR"))
        GTEST_SKIP() << "the peer runs only its own part";
    if (!ProsodyServer::isInstalled())
        return missingPeer("prosody");
    FakeClock clock(kAliceStart);
    ChatPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.startServers());

    // The server's upload as the stand-in plays it: the file kept under a path of the server's choosing.
    StandinServer& web = *peers.web;
    const QString serverPath = "/chat/alice/20270115/pic-1.jpg";
    QList<StandinRequest> uploads;
    web.onServlet("upload", [&](const StandinRequest& r) {
        uploads << r;
        const StandinRequest::Part* user = r.part("username");
        if (!r.part("img") || !user || user->data != "alice")
            return StandinReply::json(R"({"result":false})");
        return StandinReply::json(QByteArray(R"({"result":true,"content":")") + serverPath.toUtf8() +
                                  QByteArray(R"("})"));
    });
    web.onServlet("chat", [](const StandinRequest&) { return StandinReply::json("[]"); });
    web.setFallback([](const StandinRequest&) { return StandinReply::withStatus(404); });

    ASSERT_NO_FATAL_FAILURE(peers.signInAlice());

    // A picked photo wider than the chat takes: the page sends a smaller copy.
    QImage photo(2400, 1200, QImage::Format_RGB32);
    photo.fill(QColor(20, 120, 200));
    const QString picked = peers.root.filePath("photo.jpg");
    ASSERT_TRUE(photo.save(picked, "JPEG"));
    auto picker = std::make_shared<FakeMediaPicker>();
    picker->images = {picked};
    PluginRegistry::set<MediaPicker>(picker);

    ASSERT_NO_FATAL_FAILURE(peers.startAlice());
    ChatController& alice = *peers.alice;

    ASSERT_NO_FATAL_FAILURE(peers.startBob());

    // The page as the app wires it for sending pictures, without the video permission: the picker opens at once.
    const ChatPageServices app = ChatPageServices::forApp();
    ChatPageServices page;
    page.messagesOf = [&alice](QString chatName) { return alice.messagesOf(chatName); };
    page.sendImage = [&alice](QString chatName, QString path) { return alice.sendImage(chatName, path); };
    page.prepareImage = app.prepareImage;
    ChatPageState state(page, "bob", "Bob");
    ASSERT_TRUE(runVoidTask(state.load()));
    clock.advance(1000);
    state.onMoreItemTap("img48");

    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<ChatMessage> m = pictureOf(*runTask(alice.messagesOf("bob")), 1);
            return m && m->msg == serverPath && m->state == 1;
        },
        kPeerWaitMs))
        << "uploads: " << uploads.size();
    ASSERT_EQ(uploads.size(), 1);
    const QImage uploaded = QImage::fromData(uploads.first().part("img")->data, "JPEG");
    EXPECT_EQ(uploaded.size(), QSize(1600, 800));
    EXPECT_EQ(uploads.first().part("type")->data, "img");
    EXPECT_FALSE(state.sending());
    const ChatMessage sent = *pictureOf(*runTask(alice.messagesOf("bob")), 1);

    clock.advance(1000);
    ASSERT_TRUE(runVoidTask(alice.sendText("bob", "bye")));
    ASSERT_NO_FATAL_FAILURE(peers.waitForBobToLeave());
    runVoidTask(alice.disconnect());

    const std::optional<ChatMessage> received = pictureOf(rowsOf(QDir(peers.bobDir).filePath("data"), "bob"), 0);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->msg, serverPath);
    EXPECT_EQ(received->messageId, sent.messageId);
    EXPECT_EQ(received->chatName, "alice");
    PluginRegistry::set<MediaPicker>(peers.plugins->mediaPicker);
    XmppSettings::setShared(XmppSettings{});
    shutdownDatabases();
}

} // namespace
