#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// PulseAudio from the system, run by the test with a throw-away folder and no configuration of the machine's: a
// silent output with a 440 Hz tone playing into it, and what it plays as the only, so default, audio input, so a
// recording from the default input holds a real signal. Clients reach it through PULSE_SERVER, which start() sets
// for this process (and so for GStreamer, started after it).
class PulseAudioServer {
public:
    static bool isInstalled();

    PulseAudioServer() = default;
    ~PulseAudioServer();

    // Starts it and waits (real time, at most timeoutMs) until it takes clients; false (with why()) when it failed.
    bool start(int timeoutMs = 15000);
    void stop();

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    QString why() const { return m_why; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_why;
};
