/*
 * Hands video frames to the media module, which is loaded through the given loader, and returns
 * the path of the resulting JPEG. The chat thumbnail is the module's own file, while the cover is
 * decoded, narrowed and saved again here. Both are coroutines, so their arguments are taken by
 * value and outlive each wait.
 */
#include "features/media/video_thumbnailer.h"

#include "features/media/media_module.h"

#include "core/utils/app_folders.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <stdexcept>

QString VideoThumbnailer::defaultFolder()
{
    return QDir(AppFolders::temporary()).filePath(QStringLiteral("chat_thumbs"));
}

QCoro::Task<QString> VideoThumbnailer::make(QString videoPath, QString outputFolder, MediaModuleLoader& loader)
{
    MediaModule* media = co_await loader.module();
    co_return co_await media->makeThumbnail(std::move(videoPath), std::move(outputFolder), kMaxEdge);
}

QCoro::Task<QString> VideoThumbnailer::makeCover(QString videoPath, MediaModuleLoader& loader)
{
    // The module's frame at full size (its edge limit far above any video), then narrowed here to the cover's width.
    constexpr int kFullEdge = 8192;
    // Lives in the coroutine until it ends and then deletes the full-size frame with its folder,
    // on a throw as well.
    QTemporaryDir frames;
    if (!frames.isValid())
        throw std::runtime_error("no temporary folder for the cover");
    MediaModule* media = co_await loader.module();
    const QString frame = co_await media->makeThumbnail(std::move(videoPath), frames.path(), kFullEdge);
    QImage image(frame);
    if (image.isNull())
        throw std::runtime_error("the video gave no cover frame");
    if (image.width() > kCoverMaxWidth)
        image = image.scaledToWidth(kCoverMaxWidth, Qt::SmoothTransformation);

    // A fresh home has no temporary folder yet.
    const QString folder = AppFolders::temporary();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("no temporary folder for the cover");
    QTemporaryFile cover(QDir(folder).filePath(QStringLiteral("tiktok_cover_XXXXXX.jpg")));
    // The file must outlive this object because its path is the result, so a failed save has to
    // remove it by hand.
    cover.setAutoRemove(false);
    if (!cover.open())
        throw std::runtime_error("cannot write the cover");
    if (!image.save(&cover, "JPEG", kCoverQuality)) {
        cover.remove();
        throw std::runtime_error("cannot write the cover");
    }
    co_return cover.fileName();
}
