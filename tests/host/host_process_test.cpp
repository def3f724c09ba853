#include "host_program.h"

#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kBinDir = QStringLiteral(MARLOWFEN_BIN_DIR);

QProcessEnvironment offscreenEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // A fresh home has no server host: the login page asks the geolocation services, here a closed loopback port.
    env.insert(QStringLiteral("MARLOWFEN_GEO_SERVICE_1"), QStringLiteral("http://127.0.0.1:9/"));
    env.insert(QStringLiteral("MARLOWFEN_GEO_SERVICE_2"), QStringLiteral("http://127.0.0.1:9/"));
    return env;
}

// A copy of the program in a folder of the test's own, with the app library beside it or not.
QString layOutProgram(const QTemporaryDir& dir, bool withApp)
{
    const QString program = dir.filePath(QStringLiteral("Marlowfen"));
    EXPECT_TRUE(QFile::copy(kBinDir + QStringLiteral("/Marlowfen"), program));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    if (withApp) {
        EXPECT_TRUE(
            QFile::link(kBinDir + QStringLiteral("/data/libapp.so"), dir.filePath(QStringLiteral("data/libapp.so"))));
    }
    return program;
}

} // namespace

TEST(HostProcessTest, MissingAppLibraryEndsWithOneAndOneClearLine)
{
    QTemporaryDir dir;
    QProcess host;
    host.setProcessEnvironment(offscreenEnvironment(dir.path()));
    host.start(layOutProgram(dir, false), {});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 1);
    const QString err = QString::fromUtf8(host.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("cannot load the app library"))) << err.toStdString();
}

TEST(HostProcessTest, BrokenAppLibraryEndsWithOne)
{
    QTemporaryDir dir;
    const QString program = layOutProgram(dir, false);
    QFile broken(dir.filePath(QStringLiteral("data/libapp.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    QProcess host;
    host.setProcessEnvironment(offscreenEnvironment(dir.path()));
    host.start(program, {});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 1);
}

TEST(HostProcessTest, RunsUntilTheWindowClosesThenEndsWithZero)
{
    QTemporaryDir dir;
    QProcess host;
    host.setProcessEnvironment(offscreenEnvironment(dir.path()));
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(layOutProgram(dir, true), {QStringLiteral("--ignored"), QStringLiteral("ünïcode")});
    ASSERT_TRUE(host.waitForStarted(30000));
    // The program announces its root view on the console; then a termination request closes the window.
    QByteArray output;
    while (!output.contains("[Host] root view ready") && host.waitForReadyRead(30000))
        output += host.readAll();
    ASSERT_TRUE(output.contains("[Host] root view ready")) << output.toStdString();
    ::kill(static_cast<pid_t>(host.processId()), SIGTERM);
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAll().toStdString();
}

// The media module lies beside the app library, but the login page needs none of it: nothing of the video, audio
// or codec stacks is mapped when the first page shows.
TEST(HostProcessTest, FirstPageShowsWithoutTheMediaStackMapped)
{
    QTemporaryDir home;
    QProcess host;
    host.setProcessEnvironment(offscreenEnvironment(home.path()));
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(kBinDir + QStringLiteral("/Marlowfen"), {});
    ASSERT_TRUE(host.waitForStarted(30000));
    QByteArray output;
    // The first frame may come before the host is ready for a termination request: wait for both.
    const auto shown = [&] {
        return output.contains("[Startup] first frame") && output.contains("[Host] root view ready");
    };
    while (!shown() && host.waitForReadyRead(30000))
        output += host.readAll();
    ASSERT_TRUE(shown()) << output.toStdString();

    QFile maps(QStringLiteral("/proc/%1/maps").arg(host.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QSet<QString> mapped;
    for (const QByteArray& line : maps.readAll().split('\n'))
        mapped.insert(QFileInfo(QString::fromUtf8(line.split(' ').last())).fileName());
    EXPECT_TRUE(mapped.contains(QStringLiteral("libapp.so")));
    for (const QString& library : mapped)
        EXPECT_FALSE(MediaFixtures::isMediaStackLibrary(library)) << library.toStdString();

    ::kill(static_cast<pid_t>(host.processId()), SIGTERM);
    ASSERT_TRUE(host.waitForFinished(30000));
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
