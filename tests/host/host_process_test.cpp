/*
 * Starts the real host program with a missing, broken, fake or real app library and judges it from
 * outside: by exit status, console lines and the files mapped into its memory. A test lays out a
 * program folder, starts a Host on it, waits for an expected line or for the end, and only then
 * reads output() or exitCode(). The last test calls the argument collection directly, without a
 * process.
 */
#include "host_process.h"
#include "host_program.h"

#include "support/media_fixtures.h"

#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using HostProcess::Host;

namespace {

// Declared before the Host in each test, so the Host goes first and its destructor ends a process
// still running before these folders are deleted.
struct Folders {
    QTemporaryDir program;
    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcessEnvironment env() const { return HostProcess::environment(home.path(), runtime.path()); }
};

} // namespace

TEST(HostProcessTest, MissingAppLibraryEndsWithOneAndOneClearLine)
{
    Folders f;
    Host host(HostProcess::layOutProgram(f.program, {}), f.env());
    ASSERT_TRUE(host.waitForFinished());
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 1);
    const QList<QByteArray> lines = host.output().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << host.output().toStdString();
    EXPECT_TRUE(lines[0].startsWith("Marlowfen: cannot load the app library")) << lines[0].toStdString();
}

TEST(HostProcessTest, BrokenAppLibraryEndsWithOne)
{
    Folders f;
    // With no library given, the data folder is still made but stays empty, which leaves room for
    // the bad file below.
    const QString program = HostProcess::layOutProgram(f.program, {});
    QFile broken(f.program.filePath(QStringLiteral("data/libapp.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    Host host(program, f.env());
    ASSERT_TRUE(host.waitForFinished());
    EXPECT_EQ(host.exitCode(), 1);
}

TEST(HostProcessTest, AppWithoutRootViewEndsWithOne)
{
    Folders f;
    QProcessEnvironment env = f.env();
    env.insert(QStringLiteral("MARLOWFEN_FAKE_APP_FAIL"), QStringLiteral("1"));
    Host host(HostProcess::layOutProgram(f.program, HostProcess::kFakeApp), env);
    ASSERT_TRUE(host.waitForFinished());
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_FALSE(host.output().contains("[Host] root view ready"));
}

// What the member typed reaches the app as UTF-8, in order, without the program path; quotes and empty words stay.
TEST(HostProcessTest, ArgumentsReachTheAppAsUtf8)
{
    Folders f;
    const QStringList arguments = {QStringLiteral("汉字"), QStringLiteral("😀 x"), QString(),
                                   QStringLiteral("say \"hi\""), QStringLiteral("C:\\path\\")};
    Host host(HostProcess::layOutProgram(f.program, HostProcess::kFakeApp), f.env(), arguments);
    ASSERT_TRUE(host.waitForReady()) << host.output().toStdString();
    QList<QByteArray> received;
    for (const QByteArray& line : host.output().split('\n')) {
        // The fake app prints each argument as hex, so blanks, quotes and line breaks cannot
        // disturb the split into lines. The prefix with its trailing blank is 19 characters long;
        // after it, f09f98802078 decodes to the UTF-8 bytes of "😀 x", and an empty argument leaves
        // nothing to decode but still counts as one entry.
        if (line.startsWith("[FakeApp] argument"))
            received.append(QByteArray::fromHex(line.mid(19)));
    }
    ASSERT_EQ(received.size(), arguments.size()) << host.output().toStdString();
    for (qsizetype i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(received[i], arguments[i].toUtf8()) << i;
    EXPECT_TRUE(host.close());
    EXPECT_EQ(host.exitCode(), 0);
}

TEST(HostProcessTest, RunsUntilTheWindowClosesThenEndsWithZero)
{
    Folders f;
    Host host(HostProcess::layOutProgram(f.program, HostProcess::kRealApp), f.env(),
              {QStringLiteral("--ignored"), QStringLiteral("ünïcode")});
    // The program announces its root view on the console; then a termination request closes the window.
    ASSERT_TRUE(host.waitForReady()) << host.output().toStdString();
    ASSERT_TRUE(host.close());
    // A SIGTERM left to its default action would show as a crash exit; a normal exit with 0 shows
    // that the host handled it.
    EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.output().toStdString();
}

// The media module lies beside the app library, but the login page needs none of it: nothing of the video, audio
// or codec stacks is mapped when the first page shows.
TEST(HostProcessTest, FirstPageShowsWithoutTheMediaStackMapped)
{
    Folders f;
    Host host(HostProcess::kBinDir + QStringLiteral("/Marlowfen"), f.env());
    // The first frame may come before the host is ready for a termination request: wait for both.
    ASSERT_TRUE(host.waitForOutput("[Startup] first frame")) << host.output().toStdString();
    ASSERT_TRUE(host.waitForReady()) << host.output().toStdString();

    // Has to be read while the host still runs, since the entry under /proc goes away with the
    // process.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(host.process().processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QSet<QString> mapped;
    // The path is the last field of a line, so one ending in /usr/lib/libfoo.so gives libfoo.so;
    // anonymous mappings give an empty name. The set folds the several segments of one library
    // into one entry.
    for (const QByteArray& line : maps.readAll().split('\n'))
        mapped.insert(QFileInfo(QString::fromUtf8(line.split(' ').last())).fileName());
    // Guards the loop below, which would also pass on an empty or misread list.
    EXPECT_TRUE(mapped.contains(QStringLiteral("libapp.so")));
    for (const QString& library : mapped)
        EXPECT_FALSE(MediaFixtures::isMediaStackLibrary(library)) << library.toStdString();

    ASSERT_TRUE(host.close());
    EXPECT_EQ(host.exitCode(), 0);
}

TEST(HostProgramTest, ArgumentsAfterTheProgramPathArriveAsUtf8InOrder)
{
    const auto args = HostProgram::collectArguments(
        {QStringLiteral("/x/Marlowfen"), QStringLiteral("a"), QStringLiteral("汉字"), QString()});
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], QByteArray("a"));
    EXPECT_EQ(args[1], QStringLiteral("汉字").toUtf8());
    EXPECT_TRUE(args[2].isEmpty());
    EXPECT_TRUE(HostProgram::collectArguments({QStringLiteral("/x/Marlowfen")}).isEmpty());
}
