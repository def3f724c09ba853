#include "features/media/video_engines.h"

#include "features/media/media_module.h"

QCoro::Task<qint64> VideoEngines::durationOf(QString path, MediaModuleLoader& loader)
{
    MediaModule* media = co_await loader.module();
    co_return co_await media->durationOf(std::move(path));
}
