/*
 * Checks that one holder per runtime folder wins the claim, and that a later start can ask it to
 * come forward. The first tests use SingleInstance objects inside this process, where the holder
 * claims, then listens, and is asked from a second thread. The later ones start whole host
 * processes with the fake app and follow the same exchange through their console lines and exit
 * codes. The runtime folder is the shared state: the same folder means rivals, different folders
 * mean independence.
 */
#include "host_process.h"
#include "single_instance.h"

#include "support/wait_until.h"

#include <QFileInfo>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <future>

using HostProcess::Host;

namespace {

// A second start's question runs on a thread of its own, so the holder in this process can answer it.
bool askFromAnotherThread(const QString& runtimeDir)
{
    auto asked = std::async(std::launch::async, [runtimeDir] {
        SingleInstance second(runtimeDir);
        // True only when the claim fails and the holder then answers. If the claim succeeded, the
        // question would not be asked and the result would be false.
        return !second.tryClaim() && second.askHolderToComeForward();
    });
    // Polls with a zero wait, because calling get() straight away would block the thread on which
    // the holder answers.
    waitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return asked.get();
}

} // namespace

TEST(SingleInstanceTest, SecondClaimInTheSameFolderFailsAndAnotherFolderIsFree)
{
    QTemporaryDir runtime;
    QTemporaryDir other;
    SingleInstance first(runtime.path());
    ASSERT_TRUE(first.tryClaim());
    // A claim conflicts even between two objects of one process, which is what lets these tests do
    // without a second program.
    EXPECT_FALSE(SingleInstance(runtime.path()).tryClaim());
    EXPECT_TRUE(SingleInstance(other.path()).tryClaim());
}

TEST(SingleInstanceTest, HolderAnswersTheRequestAndComesForward)
{
    QTemporaryDir runtime;
    SingleInstance holder(runtime.path());
    ASSERT_TRUE(holder.tryClaim());
    int broughtForward = 0;
    ASSERT_TRUE(holder.listen([&] { ++broughtForward; }));
    // Only this user may reach the socket.
    EXPECT_EQ(QFileInfo(holder.socketPath()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                               QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::Permissions());

    EXPECT_TRUE(askFromAnotherThread(runtime.path()));
    // The asker may have its answer before the callback has run here, so the count is waited for.
    EXPECT_TRUE(waitUntil([&] { return broughtForward == 1; }));
}

TEST(SingleInstanceTest, HolderWithoutSocketYetLeavesTheQuestionUnanswered)
{
    QTemporaryDir runtime;
    SingleInstance holder(runtime.path());
    ASSERT_TRUE(holder.tryClaim());
    // The claim is held but listen() was not called, so the false comes from the unanswered
    // question, not from a free claim.
    EXPECT_FALSE(askFromAnotherThread(runtime.path()));
}

// Garbage is ignored (the connection ends, nothing comes forward); a silent peer holds nobody up.
TEST(SingleInstanceTest, GarbageAndSilentPeersAreIgnored)
{
    QTemporaryDir runtime;
    SingleInstance holder(runtime.path());
    ASSERT_TRUE(holder.tryClaim());
    int broughtForward = 0;
    ASSERT_TRUE(holder.listen([&] { ++broughtForward; }));

    QLocalSocket garbage;
    garbage.connectToServer(holder.socketPath());
    ASSERT_TRUE(garbage.waitForConnected(5000));
    // The second line is a come-forward request, but the bad line before it has to spoil the whole
    // message.
    garbage.write("marlowfen:go-away\nmarlowfen:come-forward\n");
    garbage.flush();
    EXPECT_TRUE(waitUntil([&] { return garbage.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(garbage.readAll().isEmpty());

    QLocalSocket silent;
    silent.connectToServer(holder.socketPath());
    ASSERT_TRUE(silent.waitForConnected(5000));
    // The silent socket is still connected at this point. The count has to be exactly 1
    // afterwards, so the garbage above must not have added to it.
    EXPECT_TRUE(askFromAnotherThread(runtime.path()));
    EXPECT_TRUE(waitUntil([&] { return broughtForward == 1; }));
}

// The socket file of a holder that was killed stays behind; the next holder takes its place.
TEST(SingleInstanceTest, LeftoverSocketFileDoesNotStopTheNextHolder)
{
    QTemporaryDir runtime;
    SingleInstance holder(runtime.path());
    ASSERT_TRUE(holder.tryClaim());
    // A plain file is enough to occupy the socket's path.
    QFile leftover(holder.socketPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    EXPECT_TRUE(holder.listen([] {}));
}

namespace {

struct Folders {
    QTemporaryDir program;
    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcessEnvironment env() const { return HostProcess::environment(home.path(), runtime.path()); }
    QString layOut() { return HostProcess::layOutProgram(program, HostProcess::kFakeApp); }
};

} // namespace

// Two real hosts sharing one runtime folder: the second ends with 0 at once, the minimised first comes forward.
TEST(SingleInstanceProcessTest, SecondStartBringsTheFirstForwardAndEndsWithZero)
{
    Folders f;
    // Laid out once and shared by both hosts: QFile::copy does not overwrite, so a second layOut()
    // on the same folders would fail.
    const QString program = f.layOut();
    QProcessEnvironment minimised = f.env();
    minimised.insert(QStringLiteral("MARLOWFEN_FAKE_APP_MINIMISED"), QStringLiteral("1"));
    Host first(program, minimised);
    ASSERT_TRUE(first.waitForReady()) << first.output().toStdString();
    // State 1 is Qt::WindowMinimized; the 0 awaited further down is Qt::WindowNoState, the window
    // restored.
    ASSERT_TRUE(first.output().contains("[FakeApp] window state 1")) << first.output().toStdString();

    // The fake app prints a line for each argument, so passing one makes sure that loading the app
    // here would leave a trace.
    Host second(program, f.env(), {QStringLiteral("second")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.output().contains("it came forward")) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains("[FakeApp]")) << second.output().toStdString();

    EXPECT_TRUE(first.waitForOutput("[Host] a second start brought the window forward"));
    EXPECT_TRUE(first.waitForOutput("[FakeApp] window state 0")) << first.output().toStdString();
    ASSERT_TRUE(first.close());
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(SingleInstanceProcessTest, HostsWithRuntimeFoldersOfTheirOwnRunSideBySide)
{
    Folders a;
    Folders b;
    Host first(a.layOut(), a.env());
    Host second(b.layOut(), b.env());
    EXPECT_TRUE(first.waitForReady()) << first.output().toStdString();
    EXPECT_TRUE(second.waitForReady()) << second.output().toStdString();
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(second.close());
}

TEST(SingleInstanceProcessTest, KilledFirstBlocksNothing)
{
    Folders f;
    const QString program = f.layOut();
    {
        Host first(program, f.env());
        ASSERT_TRUE(first.waitForReady()) << first.output().toStdString();
        // SIGKILL gives the host no chance to clean up, so whatever it keeps in the runtime folder
        // is left as it was.
        first.process().kill();
        ASSERT_TRUE(first.waitForFinished());
    }
    Host next(program, f.env());
    EXPECT_TRUE(next.waitForReady()) << next.output().toStdString();
    EXPECT_TRUE(next.close());
    EXPECT_EQ(next.exitCode(), 0);
}

TEST(SingleInstanceProcessTest, TwoStartsAtOnceLeaveOneRunning)
{
    Folders f;
    const QString program = f.layOut();
    Host a(program, f.env());
    Host b(program, f.env());
    // One of them ends with 0 without a window; the other runs on.
    const bool aReady = a.waitForReady();
    // For the host that gives way, the wait returns false once its process has ended, since no
    // more output can come, and does not use up the full time limit.
    const bool bReady = b.waitForReady();
    // Fails both when two hosts got a window and when neither did.
    ASSERT_NE(aReady, bReady) << a.output().toStdString() << b.output().toStdString();
    Host& ended = aReady ? b : a;
    Host& running = aReady ? a : b;
    ASSERT_TRUE(ended.waitForFinished());
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_TRUE(running.close());
    EXPECT_EQ(running.exitCode(), 0);
}
