#include "features/media/video_thumbnailer.h"

#include "features/media/media_module.h"

#include "core/utils/app_folders.h"

#include <QDir>

QString VideoThumbnailer::defaultFolder()
{
    return QDir(AppFolders::temporary()).filePath(QStringLiteral("chat_thumbs"));
}

QCoro::Task<QString> VideoThumbnailer::make(QString videoPath, QString outputFolder, MediaModuleLoader& loader)
{
    MediaModule* media = co_await loader.module();
    co_return co_await media->makeThumbnail(std::move(videoPath), std::move(outputFolder), kMaxEdge);
}
