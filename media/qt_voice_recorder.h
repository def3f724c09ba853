#pragma once

#include "features/media/voice_recorder.h"

#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaRecorder>

// Voice clips through Qt Multimedia from the default audio input. Qt has no switches for automatic gain, echo
// cancellation or noise suppression: the clip takes the input as the platform gives it.
class QtVoiceRecorder final : public VoiceRecorder {
public:
    static constexpr qint64 kStartWaitMs = 5000;
    static constexpr qint64 kStopWaitMs = 5000;

    QtVoiceRecorder();

    // The clip's container, codec and quality on a recorder.
    static void applyClipSettings(QMediaRecorder& recorder);
    // The settings a recorder holds after applyClipSettings; empty when the backend cannot encode them.
    static QString clipFormat();

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(QString path) override;
    QCoro::Task<> stop() override;

private:
    // Made first, so it runs before Qt Multimedia starts its backend for the members after it.
    struct Backend {
        Backend();
    } m_backend;
    QMediaCaptureSession m_session;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
};
