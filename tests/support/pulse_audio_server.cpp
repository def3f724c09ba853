/*
 * Runs a pulseaudio child process whose whole set-up comes from its command line, and points this
 * process's clients at it. start() launches it, waits for its socket file in the temporary folder
 * and only then exports the address. stop() ends the process, and the destructor calls it too.
 */
#include "support/pulse_audio_server.h"

#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

bool PulseAudioServer::isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

PulseAudioServer::~PulseAudioServer() { stop(); }

bool PulseAudioServer::start(int timeoutMs)
{
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return false;
    }
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    // Its cookie, state and runtime files stay in the run's folder, whoever runs it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // The copied environment would otherwise carry the address of the user's desktop session bus.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("pulseaudio.log")));
    // Staying in the foreground keeps the server a direct child, so state() and terminate() act on
    // it. The sink is loaded before the tone and the remapped source because both name it.
    m_process->start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--use-pid-file=no"), QStringLiteral("--disallow-module-loading"),
                      QStringLiteral("-F"), QStringLiteral("/dev/null"),
                      QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                      QStringLiteral("--load=module-null-sink sink_name=voice_test rate=44100 channels=2"),
                      QStringLiteral("--load=module-sine sink=voice_test frequency=440"),
                      // Inputs are listed without the monitors: the same sound as an input of its own.
                      QStringLiteral("--load=module-remap-source master=voice_test.monitor source_name=voice_input")});
    if (!m_process->waitForStarted(timeoutMs)) {
        m_why = QStringLiteral("pulseaudio did not start: ") + m_process->errorString();
        return false;
    }
    // The wait also ends when the process exits, so a crash is reported at once; the second state
    // check tells that case from a ready socket.
    if (!waitUntil([&] { return QFileInfo::exists(socket) || m_process->state() != QProcess::Running; }, timeoutMs) ||
        m_process->state() != QProcess::Running) {
        QFile log(m_dir.filePath(QStringLiteral("pulseaudio.log")));
        m_why = QStringLiteral("pulseaudio did not take clients: ") +
                (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString());
        stop();
        return false;
    }
    // Set last, so a failed start leaves the variable as it was.
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toUtf8());
    return true;
}

// Does nothing when no process is held, so it can be called twice. A server that ignores the
// polite request for 5 seconds is killed.
void PulseAudioServer::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(5000))
        m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}
