#pragma once

#include "features/media/media_module.h"

// The media module's work: video with libmpv (a fresh player per call, released in every case), voice clips with
// Qt Multimedia.
class MpvMediaModule final : public MediaModule {
public:
    static constexpr qint64 kDurationWaitMs = 5000;
    static constexpr qint64 kFrameWaitMs = 10000;
    // glibc's arenas for the process's threads, at most; see the constructor.
    static constexpr int kMallocArenas = 4;

    MpvMediaModule();

    QCoro::Task<qint64> durationOf(QString path) override;
    QCoro::Task<QString> makeThumbnail(QString videoPath, QString outputFolder, int maxEdge) override;
    std::unique_ptr<VideoEngine> createEngine(QString source, bool loop, double volume) override;
    std::unique_ptr<VoiceRecorder> createRecorder() override;
    QString voiceClipFormat() override;
};
