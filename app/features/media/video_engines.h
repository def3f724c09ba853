#pragma once

#include "features/media/media_module_loader.h"
#include "features/media/video_engine.h"

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

// Entry points of video playback. The work is the media module's, loaded on first use.
class VideoEngines {
public:
    // A new, uninitialised engine; `file` (a local path) wins over `url` when both are given; volume is clamped
    // to 0..1. Throws MediaModuleUnavailable when the media module cannot be loaded; the player itself is made by
    // initialize(), which throws when libmpv cannot make one.
    static QCoro::Task<std::unique_ptr<VideoEngine>> create(QString file, QString url, bool loop = false,
                                                            double volume = 1.0,
                                                            MediaModuleLoader& loader = MediaModuleLoader::shared());

    // The length of a local video file in milliseconds: a fresh player with its disk cache off opens the file and
    // reports its duration; zero when none is reported within 5 s. The player is released in every case; a failure
    // to open the file, or a media module that cannot be loaded, is thrown after that.
    static QCoro::Task<qint64> durationOf(QString path, MediaModuleLoader& loader = MediaModuleLoader::shared());

    // What libmpv is given for a source: the local path of a file URI ("\\?\" and the backslashed path for a
    // Windows one); any other text unchanged.
    static QString libmpvSource(const QString& uri);
};
