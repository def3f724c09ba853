// Speed of the media caches: a picture served from the disk cache to the views, and the trim of a large folder.
#include "core/network/cache_folder.h"
#include "core/network/disk_image_cache.h"
#include "core/network/disk_image_provider.h"
#include "core/utils/app_folders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr auto kUrl = "http://bench.invalid/images/photo.jpg";

QByteArray jpegOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// An application-support folder whose image cache holds the bench picture.
struct CachedPicture {
    QTemporaryDir dir;

    explicit CachedPicture(int width, int height)
    {
        AppFolders::setApplicationSupport(dir.path());
        QDir().mkpath(imageCacheFolder());
        QFile file(imageCacheFolder() + "/" + CacheFolder::keyOf(kUrl));
        file.open(QIODevice::WriteOnly);
        file.write(jpegOf(width, height));
    }
    ~CachedPicture() { AppFolders::setApplicationSupport({}); }
};

void spinUntil(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// From the request of the image provider to the decoded picture in the response.
void BM_CacheHitThroughTheProvider(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    CachedPicture picture(side, side * 3 / 4);
    DiskImageProvider provider;
    const QString id = QStringLiteral("1/") + DiskImageProvider::encodeId(kUrl);
    for (auto _ : state) {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, {}));
        bool done = false;
        QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { done = true; });
        spinUntil(done);
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        if (factory->image().isNull())
            state.SkipWithError("no picture");
    }
    state.SetLabel(QStringLiteral("%1x%2 JPEG").arg(side).arg(side * 3 / 4).toStdString());
}
BENCHMARK(BM_CacheHitThroughTheProvider)->Arg(128)->Arg(1024)->Unit(benchmark::kMicrosecond);

// A QML Image whose source comes from the cache, until it reports Ready.
void BM_CacheHitInAQmlImage(benchmark::State& state)
{
    CachedPicture picture(128, 96);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Marlowfen
        Image { property string remote; source: DiskImageCache.imageProviderFor(remote) })",
                      QUrl());
    for (auto _ : state) {
        std::unique_ptr<QObject> image(component.createWithInitialProperties({{"remote", QString::fromLatin1(kUrl)}}));
        if (!image) {
            state.SkipWithError(component.errorString().toStdString().c_str());
            break;
        }
        while (image->property("status").toInt() == 2) // Loading
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (image->property("status").toInt() != 1) // Ready
            state.SkipWithError("image not ready");
    }
}
BENCHMARK(BM_CacheHitInAQmlImage)->Unit(benchmark::kMicrosecond);

// A folder of 10,000 entries: over the bound (the trim deletes down to the target) or under it (the trim only
// measures, which is what follows nearly every stored file).
void BM_TrimTenThousandEntries(benchmark::State& state)
{
    const bool overBound = state.range(0) != 0;
    constexpr int kEntries = 10'000;
    const qint64 entryBytes = overBound ? 120'000 : 100'000; // 1.2 GB or 1.0 GB in all (sparse files)
    QTemporaryDir dir;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
    auto fill = [&] {
        for (int i = 0; i < kEntries; ++i) {
            QFile file(dir.filePath(QString::number(i)));
            if (file.exists())
                continue;
            file.open(QIODevice::ReadWrite);
            file.resize(entryBytes);
            file.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime);
        }
    };
    fill();
    for (auto _ : state) {
        CacheFolder::trim(dir.path());
        state.PauseTiming();
        fill();
        state.ResumeTiming();
    }
    state.SetLabel(overBound ? "over the bound: deletes ~2,850 files" : "under the bound: nothing to delete");
}
BENCHMARK(BM_TrimTenThousandEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
