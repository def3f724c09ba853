/*
 * Runs the current gtest test again in a child process that draws with OpenGL, and judges it by
 * the child's exit and its printed summary. The parent starts Xvfb, then its own program with a
 * filter naming this one test and a variable marking the child. isChild() reads that mark, which
 * keeps the child from starting yet another one.
 */
#include "support/opengl_rerun.h"

#include "support/real_peers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace OpenGLRerun {

namespace {

constexpr char kChildVariable[] = "MARLOWFEN_OPENGL_CHILD";

// Stops the private X server however the test ends.
struct XServer {
    QProcess process;
    ~XServer()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // A polite end first, so Xvfb can clean up its display lock; it is killed only if it has
        // not gone after 5 seconds.
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
};

} // namespace

bool isChild() { return qEnvironmentVariable(kChildVariable) == QLatin1String("1"); }

void expectPassesInChild()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return missingPeer("Xvfb");
    XServer server;
    // "-displayfd 1" makes Xvfb write the chosen display number to its standard output, which is
    // the pipe read below.
    server.process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
    // The server writes its display number once it listens.
    QByteArray number;
    // The number may arrive in pieces, so reading goes on to the newline. It also stops when the
    // server exits or stays silent for 30 seconds.
    while (!number.contains('\n') && server.process.waitForReadyRead(30000))
        number += server.process.readAllStandardOutput();
    ASSERT_FALSE(number.trimmed().isEmpty())
        << "Xvfb gave no display: " << server.process.readAllStandardError().toStdString();

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // Output of "99" and a newline becomes DISPLAY=:99.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Removed so that a renderer chosen for the parent's run is not inherited by the child.
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
    const bool finished = child.waitForFinished(240'000);
    if (!finished)
        child.kill();
    // Collects the child after a kill; after a normal end there is nothing left to wait for.
    child.waitForFinished(5000);
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(finished) << "the OpenGL run did not end:\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A skipped test also exits with 0, so only the summary tells it from a pass. This has to come
    // before the last check, because a skipped run does not report one passed test.
    if (output.contains(QStringLiteral("[  SKIPPED ] 1 test")))
        GTEST_SKIP() << output.toStdString();
    // A child that ran nothing (the filter matched no test) must not pass for one that drew.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

void useOpenGL()
{
    // The test programs' main asked for the software scene graph; "rhi" is the default one again.
    QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

} // namespace OpenGLRerun
