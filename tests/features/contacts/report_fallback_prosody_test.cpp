#include "features/contacts/report_service.h"
#include "features/xmpp/socket_xmpp_service.h"
#include "features/xmpp/xmpp_memory_account.h"
#include "features/xmpp/xmpp_settings.h"

#include "core/utils/async.h"
#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/prosody_server.h"
#include "support/standin_community.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportFallbackProsody, TheAdministratorsAccountReceivesTheRecordTheServerRefused)
{
    if (!ProsodyServer::isInstalled())
        GTEST_SKIP() << "prosody is not installed";
    FakeClock clock;
    AccountFixture account;
    account.setAccount(QStringLiteral("alice"));
    StandinServer server;
    StandinCommunity community;
    community.serve(server);
    // The refusal is what opens the chat path: a confirmed record sends no chat, and the wait for
    // a message would run out.
    community.safetyReply = StandinReply::withStatus(503);
    ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));

    ProsodyServer::Options options;
    options.accounts = {{"alice", "alice-pw"}, {"admins", "admins-pw"}};
    ProsodyServer prosody(StandinServer::freshLoopbackHost(), options);
    ASSERT_TRUE(prosody.prepare()) << prosody.why().toStdString();
    ASSERT_TRUE(prosody.start()) << prosody.why().toStdString();
    XmppSettings settings;
    settings.extraCaCertificates = {prosody.certificates().ca};
    settings.administratorsAddress = QStringLiteral("admins@localhost");
    XmppSettings::setShared(settings);

    SocketXmppService alice(
        std::make_shared<XmppMemoryAccount>("alice", "alice-pw", prosody.host(), 1'600'000'000'001));
    SocketXmppService admins(
        std::make_shared<XmppMemoryAccount>("admins", "admins-pw", prosody.host(), 1'600'000'000'002));
    QList<XmppChatMessage> received;
    // Hooked up before the sign-in starts, so an early message is not missed.
    QObject::connect(&admins, &XmppService::messages, [&](const XmppChatMessage& m) { received << m; });
    spawn(alice.connect(), "alice");
    spawn(admins.connect(), "admins");
    ASSERT_TRUE(waitUntil(
        [&] {
            return alice.state() == XmppConnectionState::connected && admins.state() == XmppConnectionState::connected;
        },
        15000))
        << prosody.logText().toStdString();

    // The sender holds alice by reference, so alice is declared first and outlives the service.
    ReportService service(ReportServiceDeps{[&alice](QString body, QString to) -> QCoro::Task<> {
        co_await alice.sendMessage(std::move(body), std::move(to));
    }});
    // Angle brackets, the ampersand and quotes have a meaning in XML, so an escaping error on the
    // way would change the body.
    const QString message = QStringLiteral("meet me <tonight> & bring \"cash\"");
    ASSERT_TRUE(runVoidTask(service.submitReport(QStringLiteral("Spam or scam"), QStringLiteral("bob"), message)));
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }, 10000)) << prosody.logText().toStdString();
    EXPECT_EQ(received.first().type, "chat");
    // value(0) gives an empty string for an empty log, where first() would assert.
    EXPECT_EQ(received.first().body, AppPrefs::reportLog().value(0));
    EXPECT_TRUE(received.first().body.contains(QStringLiteral("消息内容: ") + message));

    runVoidTask(alice.disconnect());
    runVoidTask(admins.disconnect());
    // The shared settings outlive the test body, so default ones take their place.
    XmppSettings::setShared(XmppSettings{});
}

} // namespace
