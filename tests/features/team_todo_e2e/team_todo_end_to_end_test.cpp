// Two members, each with a team todo controller of their own in a process and data folder of their own, against
// the stand-in community server with its teamtodo model and Prosody, which carries the model's pushes. This
// program plays alice; it starts itself once more to play bob.

#include "core/l10n/app_strings.h"
#include "core/storage/database_factory.h"
#include "features/chat/avatar_service.h"
#include "features/contacts/contact_dao.h"
#include "features/team_todo/team_todo_controller.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"

#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/prosody_server.h"
#include "support/real_peers.h"
#include "support/run_task.h"
#include "support/standin_community.h"
#include "support/standin_server.h"
#include "support/standin_team_todo_model.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr int kPeerWaitMs = 20000;
const QString kRoom = QStringLiteral("group7");

void signIn(const QString& folder, const QString& user, const QString& host)
{
    static FakePlugins* plugins = new FakePlugins; // the secure store of this process
    Q_UNUSED(plugins);
    ASSERT_TRUE(signInChatMember(folder, QDir(folder).filePath(QStringLiteral("data")), host,
                                 {user, QStringLiteral("1380000"), user + QStringLiteral("-pw"), user}));
}

void trust(const QString& caPath)
{
    XmppSettings settings;
    settings.extraCaCertificates = QSslCertificate::fromPath(caPath);
    XmppSettings::setShared(settings);
}

// What a member holds, as one line: team names, then each team's todo contents (line feeds as "\n").
QString stateLine(const TeamTodoController& c)
{
    QStringList parts;
    for (const TTDTeam& team : c.teams()) {
        QStringList todos;
        for (const TTDTodo& todo : c.todosOf(team.teamId))
            todos << QString(todo.content).replace(u'\n', QStringLiteral("\\n"));
        parts << team.teamName + u'[' + todos.join(u';') + u']';
    }
    return QStringLiteral("TEAMS:") + parts.join(u',');
}

quint16 freePortOn(const QString& host)
{
    QTcpServer probe;
    return probe.listen(QHostAddress(host), 0) ? probe.serverPort() : 0;
}

// Bob: loads the teams he is told of, adds a two-line todo to the shared team, and prints what he holds after
// every change; leaves when he has lost the team again.
TEST(TeamTodoEndToEnd, Peer)
{
    const QString folder = qEnvironmentVariable("TTD_E2E_PEER_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by TeamTodoEndToEnd.TwoMembers";
    trust(qEnvironmentVariable("TTD_E2E_CA"));
    signIn(folder, QStringLiteral("bob"), qEnvironmentVariable("TTD_E2E_HOST"));
    // Bob is in the room alice will share with.
    Room room;
    room.roomName = kRoom;
    room.chatType = 1;
    room.whos = QStringLiteral("bob");
    room.members = QStringLiteral("alice,bob");
    ASSERT_TRUE(runVoidTask(ContactDao::instance().open()));
    ASSERT_TRUE(runVoidTask(ContactDao::instance().saveRoom(room)));

    std::unique_ptr<XmppService> service = XmppServiceFactory::create();
    TeamTodoController bob(TeamTodoControllerDeps::forApp(service.get()));
    QString last;
    QObject::connect(&bob, &TeamTodoController::changed, [&] {
        const QString line = stateLine(bob);
        if (line != last) {
            last = line;
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        }
    });
    runVoidTask(service->connect());
    ASSERT_TRUE(waitUntil([&] { return service->state() == XmppConnectionState::connected; }, kPeerWaitMs));
    std::printf("READY\n");
    std::fflush(stdout);

    // The share push reloads his teams; he opens the team as the pages do.
    ASSERT_TRUE(waitUntil([&] { return bob.teams().size() == 1 && !bob.loading(); }, 60000));
    const qint64 teamId = bob.teams()[0].teamId;
    ASSERT_TRUE(runVoidTask(bob.loadTodos(teamId)));
    ASSERT_TRUE(runTask(bob.addTodo(teamId, QStringLiteral("bread\nand butter"))));
    ASSERT_TRUE(waitUntil([&] { return bob.teams().isEmpty(); }, 60000));
    runVoidTask(service->disconnect());
    shutdownDatabases();
}

TEST(TeamTodoEndToEnd, TwoMembers)
{
    if (!qEnvironmentVariableIsEmpty("TTD_E2E_PEER_DIR"))
        GTEST_SKIP() << "the peer runs only its own part";
    if (!ProsodyServer::isInstalled())
        return missingPeer("prosody");
    const QString host = StandinServer::freshLoopbackHost();
    ProsodyServer::Options options;
    options.accounts = {{"alice", "alice-pw"}, {"bob", "bob-pw"}};
    options.pushPort = freePortOn(host);
    ASSERT_NE(options.pushPort, 0);
    ProsodyServer prosody(host, options);
    ASSERT_TRUE(prosody.prepare()) << prosody.why().toStdString();
    ASSERT_TRUE(prosody.start()) << prosody.why().toStdString();

    StandinServer web(host);
    ASSERT_TRUE(web.isListening());
    StandinCommunity community;
    community.addMember("alice", "Alice A");
    community.addMember("bob", "Bobby");
    community.serve(web);
    StandinTeamTodoModel model(web);
    model.setRoom(kRoom, {"alice", "bob"});
    QNetworkAccessManager network;
    model.push = [&](const StandinTeamTodoModel::Push& p) {
        QNetworkRequest request{QUrl(prosody.pushUrl())};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
        QNetworkReply* reply =
            network.post(request, (p.members.join(u',') + u'\n' + p.type + u'\n' + p.jsonStr).toUtf8());
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    };

    QTemporaryDir root;
    const QString aliceDir = root.filePath("alice");
    const QString bobDir = root.filePath("bob");
    QDir().mkpath(bobDir);
    trust(prosody.certificates().caCertPath);
    signIn(aliceDir, "alice", host);

    std::unique_ptr<XmppService> service = XmppServiceFactory::create();
    TeamTodoController alice(TeamTodoControllerDeps::forApp(service.get()));
    QStringList notices;
    QObject::connect(&alice, &TeamTodoController::syncNotices, [&](const QString& n) { notices << n; });
    runVoidTask(service->connect());
    ASSERT_TRUE(waitUntil([&] { return service->state() == XmppConnectionState::connected; }, kPeerWaitMs))
        << prosody.logText().toStdString();
    // Bob's record is at hand, as after any earlier look at him.
    ASSERT_TRUE(runTask(AvatarService::instance().userOf("bob")));

    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TTD_E2E_PEER_DIR", bobDir);
    env.insert("TTD_E2E_HOST", host);
    env.insert("TTD_E2E_CA", prosody.certificates().caCertPath);
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TeamTodoEndToEnd.Peer"});
    ASSERT_TRUE(peer.waitForStarted());
    QByteArray peerOut;
    QObject::connect(&peer, &QProcess::readyReadStandardOutput, [&] { peerOut += peer.readAllStandardOutput(); });
    const auto bobSaid = [&](const QByteArray& line) {
        return waitUntil([&] { return peerOut.contains("\n" + line + "\n") || peerOut.startsWith(line + "\n"); },
                         kPeerWaitMs);
    };
    ASSERT_TRUE(waitUntil([&] { return peerOut.contains("READY"); }, 30000)) << peerOut.toStdString();

    // Alice makes a team with a todo and shares it with bob: his teams reload with it and its todos load.
    ASSERT_TRUE(runVoidTask(alice.loadTeams()));
    const TTDTeam team = *runTask(alice.addTeam("Groceries"));
    ASSERT_TRUE(runVoidTask(alice.loadTodos(team.teamId)));
    ASSERT_TRUE(runTask(alice.addTodo(team.teamId, "milk")));
    const auto alicesTodoLoads = [&] {
        int n = 0;
        for (const StandinRequest& r : web.requests())
            n += r.queryValue("type") == "getTodosForTeamId" && r.queryValue("username") == "alice";
        return n;
    };
    const int aliceLoads = alicesTodoLoads();
    ASSERT_TRUE(runVoidTask(alice.shareTeamUsers(alice.teams()[0], "alice,bob")));
    ASSERT_TRUE(bobSaid("TEAMS:Groceries[milk]")) << peerOut.toStdString();
    // Her own share push dropped the held todo lists and fetches them again.
    ASSERT_TRUE(
        waitUntil([&] { return alicesTodoLoads() > aliceLoads && alice.hasFetchedTodos(team.teamId); }, kPeerWaitMs));
    EXPECT_EQ(alice.todosOf(team.teamId).size(), 1);

    // Bob's two-line todo reaches alice with its line feed, and she is told who added it.
    ASSERT_TRUE(waitUntil([&] { return alice.todosOf(team.teamId).size() == 2; }, kPeerWaitMs));
    EXPECT_EQ(alice.todosOf(team.teamId)[0].content, "bread\nand butter");
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }, kPeerWaitMs));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Bobby  ") + AppStrings::ttdAddOneTodo()});
    ASSERT_TRUE(bobSaid("TEAMS:Groceries[bread\\nand butter;milk]")) << peerOut.toStdString();

    // The share moves from bob to a room bob is in: he keeps the team (each keep reloads his teams). Then the room
    // goes: he loses it.
    const auto bobsTeamLoads = [&] {
        int n = 0;
        for (const StandinRequest& r : web.requests())
            n += r.queryValue("type") == "getAllTeams" && r.queryValue("username") == "bob";
        return n;
    };
    int loads = bobsTeamLoads();
    ASSERT_TRUE(runVoidTask(alice.shareTeamGroups(alice.teams()[0], kRoom)));
    ASSERT_TRUE(waitUntil([&] { return bobsTeamLoads() > loads; }, kPeerWaitMs)) << "named and in the room";
    loads = bobsTeamLoads();
    ASSERT_TRUE(runVoidTask(alice.shareTeamUsers(alice.teams()[0], "alice")));
    ASSERT_TRUE(waitUntil([&] { return bobsTeamLoads() > loads; }, kPeerWaitMs)) << "in the room alone";
    EXPECT_EQ(peer.state(), QProcess::Running) << peerOut.toStdString();
    ASSERT_TRUE(runVoidTask(alice.shareTeamGroups(alice.teams()[0], "")));
    ASSERT_TRUE(waitUntil([&] { return peer.state() == QProcess::NotRunning; }, 30000)) << peerOut.toStdString();
    EXPECT_EQ(peer.exitCode(), 0) << peerOut.toStdString();
    EXPECT_EQ(peerOut.mid(peerOut.lastIndexOf("TEAMS:"), 7), "TEAMS:\n")
        << "his last list is empty: " << peerOut.toStdString();
    EXPECT_EQ(notices.size(), 1) << "alice's own changes tell her nothing";
    runVoidTask(service->disconnect());
    XmppSettings::setShared(XmppSettings{});
    shutdownDatabases();
}

} // namespace
