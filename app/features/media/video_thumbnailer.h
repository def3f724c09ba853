#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Makes the still picture that travels with a chat video or lecture: a JPEG of an early frame of the video.
class VideoThumbnailer {
public:
    static constexpr qint64 kWaitMs = 10000;
    static constexpr int kMaxEdge = 480;

    // Writes the thumbnail into outputFolder (created when missing) and gives its path. Throws when the video cannot
    // be read or no frame arrives within the wait.
    static QCoro::Task<QString> make(QString videoPath, QString outputFolder);
    // "chat_thumbs" in the temporary folder.
    static QString defaultFolder();
};
