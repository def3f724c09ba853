#include "features/media/video_thumbnailer.h"

#include "features/media/media_module.h"

#include <QDir>
#include <QStandardPaths>

QString VideoThumbnailer::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("chat_thumbs"));
}

QCoro::Task<QString> VideoThumbnailer::make(QString videoPath, QString outputFolder, MediaModuleLoader& loader)
{
    MediaModule* media = co_await loader.module();
    co_return co_await media->makeThumbnail(std::move(videoPath), std::move(outputFolder), kMaxEdge);
}
