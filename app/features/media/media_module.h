#pragma once

#include "features/media/video_engine.h"
#include "features/media/voice_recorder.h"

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

// What the media module (data/libmedia.so) offers the app: everything that needs libmpv or Qt Multimedia. The
// module is loaded on first use (MediaModuleLoader), so the app starts without the video and audio stacks.
class MediaModule {
public:
    virtual ~MediaModule() = default;

    // The length of a local video file in milliseconds; zero when none is reported in time.
    virtual QCoro::Task<qint64> durationOf(QString path) = 0;
    // A JPEG of an early frame of the video in outputFolder, at most maxEdge pixels on its longer side; its path.
    // Throws when the video cannot be read or gives no frame.
    virtual QCoro::Task<QString> makeThumbnail(QString videoPath, QString outputFolder, int maxEdge) = 0;
    // A new, uninitialised engine of a file URI or a network URL; volume already within 0..1.
    virtual std::unique_ptr<VideoEngine> createEngine(QString source, bool loop, double volume) = 0;
    // A new recorder of voice clips from the default microphone.
    virtual std::unique_ptr<VoiceRecorder> createRecorder() = 0;
    // What a new recorder writes, as its settings read back ("m4a aac 128000 44100 2"); empty when the media
    // backend cannot encode that container and codec.
    virtual QString voiceClipFormat() = 0;
};

// The module's one exported function: the module's instance, which lives as long as the process.
using MediaModuleEntry = MediaModule* (*)();
inline constexpr const char* kMediaModuleEntrySymbol = "marlowfen_media_module";
