#pragma once

#include "features/media/media_module_loader.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Makes the still picture that travels with a chat video or lecture: a JPEG of an early frame of the video. The
// work is the media module's, loaded on first use.
class VideoThumbnailer {
public:
    static constexpr int kMaxEdge = 480;

    // Writes the thumbnail into outputFolder (created when missing) and gives its path. Throws when the video cannot
    // be read, no frame arrives within the wait or the media module cannot be loaded.
    static QCoro::Task<QString> make(QString videoPath, QString outputFolder,
                                     MediaModuleLoader& loader = MediaModuleLoader::shared());
    // "chat_thumbs" in the temporary folder.
    static QString defaultFolder();

    static constexpr int kCoverMaxWidth = 512;
    static constexpr int kCoverQuality = 80;
    // The cover of a video to publish: a JPEG at most 512 wide (any height), quality 80, under a name of its own in
    // the temporary folder, so a cover made for an earlier pick is never the one of a later pick. Throws as make().
    static QCoro::Task<QString> makeCover(QString videoPath, MediaModuleLoader& loader = MediaModuleLoader::shared());
};
