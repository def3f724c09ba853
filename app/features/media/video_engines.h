#pragma once

#include "features/media/media_module_loader.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Entry points of video playback that need no view. The work is the media module's, loaded on first use.
class VideoEngines {
public:
    // The length of a local video file in milliseconds: a fresh player with its disk cache off opens the file and
    // reports its duration; zero when none is reported within 5 s. The player is released in every case; a failure
    // to open the file, or a media module that cannot be loaded, is thrown after that.
    static QCoro::Task<qint64> durationOf(QString path, MediaModuleLoader& loader = MediaModuleLoader::shared());
};
