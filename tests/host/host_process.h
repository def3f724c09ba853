#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

// Starting the real host program as a process, each test in folders of its own: a home, a runtime folder (where
// the single-instance lock and socket live) and the program with the app library of the test's choice beside it.
namespace HostProcess {

inline const QString kBinDir = QStringLiteral(MARLOWFEN_BIN_DIR);
inline const QString kRealApp = kBinDir + QStringLiteral("/data/libapp.so");
inline const QString kFakeApp = QStringLiteral(HOST_FAKE_APP_PATH);

inline QProcessEnvironment environment(const QString& home, const QString& runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    // A fresh home has no server host: the login page asks the geolocation services, here a closed loopback port.
    env.insert(QStringLiteral("MARLOWFEN_GEO_SERVICE_1"), QStringLiteral("http://127.0.0.1:9/"));
    env.insert(QStringLiteral("MARLOWFEN_GEO_SERVICE_2"), QStringLiteral("http://127.0.0.1:9/"));
    env.remove(QStringLiteral("MARLOWFEN_FAKE_APP_FAIL"));
    env.remove(QStringLiteral("MARLOWFEN_FAKE_APP_MINIMISED"));
    return env;
}

// A copy of the program in dir with appLibrary linked in as data/libapp.so (none when empty).
inline QString layOutProgram(const QTemporaryDir& dir, const QString& appLibrary)
{
    const QString program = dir.filePath(QStringLiteral("Marlowfen"));
    EXPECT_TRUE(QFile::copy(kBinDir + QStringLiteral("/Marlowfen"), program));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    if (!appLibrary.isEmpty()) {
        EXPECT_TRUE(QFile::link(appLibrary, dir.filePath(QStringLiteral("data/libapp.so"))));
    }
    return program;
}

// One started host with its console output (stdout and stderr merged).
class Host {
public:
    Host(const QString& program, const QProcessEnvironment& env, const QStringList& arguments = {})
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
    }
    ~Host()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // Reads the output until it holds text; the limit only ends a hang.
    bool waitForOutput(const QByteArray& text, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_output.contains(text) && !deadline.hasExpired()) {
            if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                break;
            m_output += m_process.readAll();
        }
        return m_output.contains(text);
    }
    bool waitForReady() { return waitForOutput("[Host] root view ready"); }

    bool waitForFinished(int timeoutMs = 30000)
    {
        m_process.waitForFinished(timeoutMs);
        m_output += m_process.readAll();
        return m_process.state() == QProcess::NotRunning;
    }
    // Closes the window as a termination request does, then waits for the end.
    bool close()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        return waitForFinished();
    }

    QProcess& process() { return m_process; }
    int exitCode() const { return m_process.exitCode(); }
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace HostProcess
