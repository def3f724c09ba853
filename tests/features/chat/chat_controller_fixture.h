/*
 * Sets up a real ChatController whose network edges are fakes, while the chat and contact stores
 * work on real databases in a temporary folder. The fakes record their calls and give scripted
 * answers, and their PauseGate members hold a coroutine midway so that a test can look at the
 * state in between. SetUp chooses folder and account before it builds the controller, and TearDown
 * destroys the controller before it shuts the databases. Time comes from the fake clock, which
 * runUntil-style helpers such as runChecks move on once a wait is armed.
 */
#pragma once

#include "features/chat/chat_controller.h"
#include "features/chat/chat_msg_dao.h"
#include "features/contacts/contact_dao.h"
#include "features/xmpp/xmpp_service.h"

#include "chat_queue_fakes.h"
#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "support/kept_fake.h"

#include "core/storage/database_factory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

// An XMPP service that records what it was asked; it answers at once unless the test closes its gate.
class FakeXmppService : public XmppService {
public:
    // Writing this field directly changes what state() returns without a signal, which lets a test
    // show a state the controller was not told about. setState does both.
    XmppConnectionState current = XmppConnectionState::disconnected;
    struct Sent {
        QString body, to, id;
        bool isGroup;
        int msgType;
    };
    QList<Sent> sent;
    int connects = 0;
    int disconnects = 0;
    int presences = 0;
    // Sends fail while set; the send at index failSendAt fails once.
    bool failSends = false;
    int failSendAt = -1;
    bool failDisconnect = false;
    PauseGate sendPause;
    PauseGate disconnectPause;

    XmppConnectionState state() const override { return current; }
    QCoro::Task<> connect() override
    {
        // Counts the call and leaves the state as it is; a test reports the connection itself
        // through setState.
        ++connects;
        co_return;
    }
    QCoro::Task<> disconnect() override
    {
        // The gate comes first, so while it is closed the disconnect is neither counted nor
        // visible in the state.
        co_await disconnectPause.pass();
        ++disconnects;
        current = XmppConnectionState::disconnected;
        // Thrown after the count and the state change, so even a failing disconnect leaves the
        // service disconnected and counted once.
        if (failDisconnect)
            throw std::runtime_error("socket close failed");
    }
    QCoro::Task<> sendMessage(QString body, QString to, XmppSendOptions options) override
    {
        // Taken before the gate, so it follows the order of the calls. Failed sends use up a
        // number too: with failSendAt 1 the second call fails and the third goes through.
        const int index = attempts++;
        co_await sendPause.pass();
        // Read after the gate, so a test can still decide the outcome of a send that is being
        // held. A failed send is not added to sent.
        if (failSends || index == failSendAt)
            throw std::runtime_error("XMPP not connected");
        sent << Sent{body, to, options.messageId, options.isGroup, options.msgType};
    }
    QCoro::Task<> sendPresence() override
    {
        ++presences;
        co_return;
    }
    void setState(XmppConnectionState s)
    {
        // Changed before the signal goes out, so a slot that asks state() sees the new value. The
        // signal is sent even when the state is the same as before.
        current = s;
        emit stateChanged(s);
    }

private:
    int attempts = 0;
};

// The offline queries with scripted answers; every call is recorded with the clock's time.
class FakeOfflineServer : public ChatOfflineServer {
public:
    enum class Check { found, notFound, fails };
    // For checkLeakMsgs the end stays 0, as that query has none.
    struct Call {
        QString type;
        qint64 begin = 0;
        qint64 end = 0;
        QString ids;
        qint64 at = 0;
    };
    QList<Call> calls;
    std::deque<Check> checks; // answers of delivery checks (checkLeakMsgs without ids), in order
    QString checkedId;        // the id a "found" answer carries
    // Answers of the offline pages and gap queries; none: an empty list.
    std::function<QList<ChatMessage>(const Call&)> answer;
    PauseGate offlinePause; // held: getOffLineChats, once recorded

    QCoro::Task<QList<ChatMessage>> getOffLineChats(qint64 beginTime, qint64 endMsgTime, QString msgIds) override
    {
        calls << Call{QStringLiteral("getOffLineChats"), beginTime, endMsgTime, msgIds, Clock::instance().nowMs()};
        // Copied because more calls may be appended while this one is held, which could leave a
        // reference into the list dangling. The call is recorded before the gate, so a test can
        // see it while it waits.
        const Call call = calls.last();
        co_await offlinePause.pass();
        co_return answer ? answer(call) : QList<ChatMessage>{};
    }
    QCoro::Task<QList<ChatMessage>> checkLeakMsgs(qint64 beginTime, QString msgIds) override
    {
        calls << Call{QStringLiteral("checkLeakMsgs"), beginTime, 0, msgIds, Clock::instance().nowMs()};
        // Just a call without ids uses up a scripted check. A query with ids, or one made after
        // the script has run out, gets its reply from answer.
        if (!msgIds.isEmpty() || checks.empty())
            co_return answer ? answer(calls.last()) : QList<ChatMessage>{};
        const Check next = checks.front();
        checks.pop_front();
        if (next == Check::fails)
            throw std::runtime_error("connection refused");
        // A foreign message is part of both lists, so "not found" is not an empty answer and the
        // controller has to compare ids. For "found" the test must have put the expected id into
        // checkedId.
        ChatMessage other;
        other.messageId = QStringLiteral("someone-else");
        ChatMessage mine;
        mine.messageId = checkedId;
        co_return next == Check::found ? QList<ChatMessage>{other, mine} : QList<ChatMessage>{other};
    }
    QList<Call> callsOf(const QString& type) const
    {
        QList<Call> out;
        for (const Call& c : calls) {
            if (c.type == type)
                out << c;
        }
        return out;
    }
};

class FakeMembers : public ChatMemberDirectory {
public:
    QMap<QString, User> users;
    QStringList asked;
    QStringList refreshed;
    PauseGate pause; // held: userOf

    QCoro::Task<std::optional<User>> userOf(QString username) override
    {
        // Noted before the gate, so a look-up that is held already counts as asked. The users map
        // is read after the gate, so changes made meanwhile are seen.
        asked << username;
        co_await pause.pass();
        co_return users.contains(username) ? std::optional<User>(users.value(username)) : std::nullopt;
    }
    QCoro::Task<QString> userAvatarOf(QString username) override
    {
        asked << username;
        co_return users.value(username).avatar;
    }
    QCoro::Task<> refreshUser(QString username) override
    {
        refreshed << username;
        co_return;
    }
};

class FakePushSyncs : public ChatPushSyncs {
public:
    // One list for the three methods, so that a test can compare the order of attaching and
    // detaching.
    QStringList calls;
    void attach(XmppService&) override { calls << QStringLiteral("attach"); }
    QCoro::Task<> detachScore() override
    {
        calls << QStringLiteral("detachScore");
        co_return;
    }
    QCoro::Task<> detachAvatar() override
    {
        calls << QStringLiteral("detachAvatar");
        co_return;
    }
};

// A controller over fakes of the network edges and the real chat and contact stores in a folder of the test.
class ChatControllerTest : public ::testing::Test {
protected:
    static constexpr qint64 kStart = 1'700'000'000'000;

    FakeClock clock{kStart};
    QTemporaryDir dir;
    FakeXmppService service;
    ChatMsgDao store;
    FakeOfflineServer server;
    FakeUploader uploader;
    FakeNetwork network;
    FakeMembers members;
    FakePushSyncs pushSyncs;
    int logouts = 0; // preference clears of clearUserData
    int leaves = 0;  // log-outs after a login elsewhere
    bool failLogout = false;
    int mediaClears = 0;
    // Holds plain pointers to the fakes and stores above, so it must not outlive them.
    std::unique_ptr<ChatController> controller;
    int notifications = 0;

    void SetUp() override
    {
        // The folder and the account have to be set before a store is opened, so that the
        // databases land in this test's folder.
        setDatabasesPath(dir.path());
        useChatAccount(QStringLiteral("alice"));
        // Drops an install time that setInstallTime may have written in an earlier test under the
        // same key.
        runVoidTask(AppPrefs::remove(QStringLiteral("Intall_Time_alice")));
        ChatControllerDeps deps;
        deps.service = &service;
        deps.store = &store;
        deps.contacts = &ContactDao::instance();
        deps.server = &server;
        deps.uploader = &uploader;
        deps.network = &network;
        deps.members = &members;
        deps.pushSyncs = &pushSyncs;
        deps.startNetworkMonitor = [] {};
        // A coroutine lambda reads its captures from the lambda object and not from its frame, so
        // the ones here that capture this are wrapped in keptFake. Those in wireMedia capture
        // nothing and are set directly.
        deps.clearMediaCaches = keptFake([this]() -> QCoro::Task<> {
            ++mediaClears;
            co_return;
        });
        deps.logoutPrefs = keptFake([this]() -> QCoro::Task<> {
            ++logouts;
            // The call is counted before it fails, so a test can tell a failed log-out from one
            // that was never asked for.
            if (failLogout)
                throw std::runtime_error("preference file is read-only");
            co_return;
        });
        deps.leaveAfterOtherLogin = keptFake([this]() -> QCoro::Task<> {
            ++leaves;
            if (failLogout)
                throw std::runtime_error("preference file is read-only");
            co_return;
        });
        // Called from SetUp and not from a constructor, so an override in a derived fixture takes
        // effect. It has to run before deps is moved into the controller.
        wireMedia(deps);
        controller = std::make_unique<ChatController>(std::move(deps));
        QObject::connect(controller.get(), &ChatController::changed, [this] { ++notifications; });
    }
    void TearDown() override
    {
        // The controller goes first, since it still uses the stores whose databases are shut next.
        controller.reset();
        shutdownDatabases();
    }

    // The thumbnail and duration of videos; fixtures that send real videos wire the media module instead.
    virtual void wireMedia(ChatControllerDeps& deps)
    {
        deps.makeThumbnail = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("/tmp/thumb.jpg"); };
        // This is 75.4 seconds, deliberately not a whole number of seconds.
        deps.videoDurationMs = [](QString) -> QCoro::Task<qint64> { co_return 75'400; };
    }

    void openStore() { ASSERT_TRUE(runVoidTask(store.open())); }
    // The star unwraps the result of runTask. What comes back is the store's own optional, empty
    // when it has no such row.
    std::optional<ChatMessage> row(const QString& id) { return *runTask(store.getByMessageId(id)); }
    void save(const ChatMessage& m) { ASSERT_TRUE(runVoidTask(store.saveMessage(m))); }
    // An outgoing row of alice's to bob.
    static ChatMessage outgoing(const QString& id, qint64 state, qint64 msgType = 1, const QString& body = "x")
    {
        ChatMessage m;
        m.messageId = id;
        m.chatName = QStringLiteral("bob");
        m.sender = QStringLiteral("alice");
        m.msgType = msgType;
        m.msg = body;
        m.inOrOut = 1;
        m.state = state;
        // One second before the clock's start, so with an install time of kStart the row counts as
        // older than the installation.
        m.createTime = kStart - 1000;
        return m;
    }
    // A picture file of the test.
    QString pictureFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("jpeg");
        return path;
    }
    void setInstallTime(qint64 ms) { runVoidTask(AppPrefs::setValue(QStringLiteral("Intall_Time_alice"), ms)); }

    // Moves the clock a second at a time while delivery checks run; `baseline` counts timers that are not theirs.
    void runChecks(int baseline = 0, qint64 maxMs = 120'000)
    {
        // The limit is fake time: the default of 120'000 allows 120 steps of one second before the
        // helper gives up.
        for (qint64 moved = 0; moved < maxMs; moved += 1000) {
            // Waits until no check is left or a timer beyond the baseline is pending. Moving the
            // clock before a check has armed its wait would lengthen that wait.
            ASSERT_TRUE(
                waitUntil([&] { return controller->confirmingIds().isEmpty() || clock.pendingTimers() > baseline; }));
            if (controller->confirmingIds().isEmpty())
                return;
            clock.advance(1000);
        }
        FAIL() << "delivery checks still running";
    }
};
