#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Entry points of video playback that need no view.
class VideoEngines {
public:
    static constexpr qint64 kDurationWaitMs = 5000;

    // The length of a local video file in milliseconds: a fresh player with its disk cache off opens the file and
    // reports its duration; zero when none is reported within 5 s. The player is released in every case; a failure
    // to open the file is thrown after that.
    static QCoro::Task<qint64> durationOf(QString path);
};
