#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Records voice clips from the microphone: M4A with AAC-LC at 128 kbit/s, 44.1 kHz, 2 channels.
class VoiceRecorder {
public:
    static constexpr int kBitRate = 128000;
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    virtual ~VoiceRecorder() = default;

    // Whether the microphone may be used.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording into the file; ends once recording runs. Throws when it cannot start.
    virtual QCoro::Task<> start(QString path) = 0;
    // Stops and finishes the file. Throws when the recorder reports a failure.
    virtual QCoro::Task<> stop() = 0;
};
