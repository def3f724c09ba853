#pragma once

#include "features/chat/chat_controller.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"

#include "support/chat_member.h"
#include "support/fake_plugins.h"
#include "support/prosody_server.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Real peers (Prosody, a second process) take longer than in-process fakes; a hang still ends the test.
constexpr int kPeerWaitMs = 20000;

// The XMPP connections of this process trust Prosody's certificate and know its group room service.
inline void trust(const QString& caPath, const QString& roomService)
{
    XmppSettings settings;
    settings.extraCaCertificates = QSslCertificate::fromPath(caPath);
    settings.groupRoomService = roomService;
    XmppSettings::setShared(settings);
}

// One member's preferences, databases and signed-in account in a folder of its own.
inline void signInMember(const QString& folder, const QString& user, const QString& host)
{
    ASSERT_TRUE(signInChatMember(folder, QDir(folder).filePath(QStringLiteral("data")), host,
                                 {user, QStringLiteral("1380000"), user + QStringLiteral("-pw"), user}));
}

// Alice in this process against Prosody and the stand-in server on a loopback host of their own; bob is this
// program started once more (ChatEndToEnd.Peer). Each step asserts: call it in ASSERT_NO_FATAL_FAILURE.
struct ChatPeers {
    const QString host = StandinServer::freshLoopbackHost();
    std::optional<ProsodyServer> prosody;
    std::optional<StandinServer> web;
    QTemporaryDir root;
    const QString aliceDir = root.filePath(QStringLiteral("alice"));
    const QString bobDir = root.filePath(QStringLiteral("bob"));
    FakePlugins* plugins = nullptr; // the secure store of this process, kept to its end
    std::unique_ptr<XmppService> service;
    std::optional<ChatController> alice;
    QProcess peer;
    QByteArray peerOut;

    // Prosody with both members' accounts and the group room service, and the stand-in (its servlets the test's).
    void startServers()
    {
        ProsodyServer::Options options;
        options.accounts = {{"alice", "alice-pw"}, {"bob", "bob-pw"}};
        options.roomService = "groupsvc";
        prosody.emplace(host, options);
        ASSERT_TRUE(prosody->prepare()) << prosody->why().toStdString();
        ASSERT_TRUE(prosody->start()) << prosody->why().toStdString();
        web.emplace(host);
        ASSERT_TRUE(web->isListening());
    }

    // Bob's folder made; alice signed in in hers with fresh fakes of the platform's plug-ins.
    void signInAlice()
    {
        QDir().mkpath(bobDir);
        trust(prosody->certificates().caCertPath, QStringLiteral("groupsvc"));
        plugins = new FakePlugins;
        signInMember(aliceDir, QStringLiteral("alice"), host);
    }

    // Alice's chat controller, connected to Prosody.
    void startAlice()
    {
        service = XmppServiceFactory::create();
        alice.emplace(chatMemberDeps(service.get()));
        ASSERT_TRUE(runVoidTask(alice->ensureStarted()));
        ASSERT_TRUE(waitUntil([&] { return alice->connected(); }, kPeerWaitMs)) << prosody->logText().toStdString();
    }

    // Bob's process, once his offline sync is done.
    void startBob()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CHAT_E2E_PEER_DIR", bobDir);
        env.insert("CHAT_E2E_HOST", host);
        env.insert("CHAT_E2E_CA", prosody->certificates().caCertPath);
        peer.setProcessEnvironment(env);
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ChatEndToEnd.Peer"});
        ASSERT_TRUE(peer.waitForStarted());
        QObject::connect(&peer, &QProcess::readyReadStandardOutput,
                         [this] { peerOut += peer.readAllStandardOutput(); });
        ASSERT_TRUE(waitUntil([&] { return peerOut.contains("READY"); }, 30000)) << peerOut.toStdString();
    }

    // After alice's "bye": bob's process ends, and well.
    void waitForBobToLeave()
    {
        ASSERT_TRUE(waitUntil([&] { return peer.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(peer.exitCode(), 0) << peerOut.toStdString();
    }
};
