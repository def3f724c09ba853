// The chat's video preview: from the page's creation to its first frame on screen, with a cached 1080p clip on
// real libmpv (the software scene graph offscreen), and what the page adds to the process's memory.
#include "features/chat/video_preview_page_state.h"
#include "features/main/app_wiring.h"
#include "features/media/video_engines.h"

#include "support/media_fixtures.h"
#include "support/process_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void BM_PreviewPushToFirstFrameCached1080p(benchmark::State& state)
{
    if (!MediaFixtures::ffmpegInstalled()) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString clip = MediaFixtures::makeClip(dir.path(), QStringLiteral("clip1080.mp4"), 3.0, 1920, 1080, true);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    AppWiring wiring;
    // Whatever URL is asked for, the answer is the local clip, so no download is part of the
    // measured time.
    wiring.video.prepareVideoPlayback = [clip](QString) { return std::optional<QString>(clip); };
    wiring.video.createEngine = [](QString file, QString url, bool loop, double volume) {
        return VideoEngines::create(file, url, loop, volume);
    };
    AppWiring::install(&engine, wiring);
    QQuickWindow window;
    window.resize(540, 960);
    window.show();
    QQmlComponent component(&engine);
    component.setData("import Marlowfen\nVideoPreviewPage { url: \"http://127.0.0.9:9/video/c.mp4\" }",
                      QUrl(QStringLiteral("qrc:/bench/Inline.qml")));
    QList<double> times;
    qint64 rssGrowth = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        // create() gives null when the QML has errors, and the cast gives null when the root is no
        // item; both end the run with the component's error text.
        auto* page = qobject_cast<QQuickItem*>(component.create());
        if (!page) {
            state.SkipWithError(component.errorString().toStdString().c_str());
            return;
        }
        // This sets only the visual parent, not the owner, so the page is deleted by hand below.
        // Nothing lays it out either, hence the explicit size.
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(540, 960));
        const bool shown = pumpUntil(
            [&] {
                const QImage shot = window.grabWindow();
                // The probe is at half the width and at row 506, the midpoint of rows 52 to 960
                // (52 + 908 / 2). A black pixel sums to 0, while one of 40, 40 and 30 sums to 110
                // and counts as a picture.
                const QRgb middle = shot.pixel(270, 52 + 454);
                return qRed(middle) + qGreen(middle) + qBlue(middle) > 100;
            },
            20'000);
        times << double(timer.elapsed());
        // Read while the page is still alive; the largest growth of all the passes is kept.
        rssGrowth = std::max(rssGrowth, residentBytes() - before);
        if (!shown)
            state.SkipWithError("no frame");
        delete page;
        // The condition never holds, so this simply runs events for 300 ms, letting the teardown
        // settle before the next pass takes its memory baseline.
        pumpUntil([] { return false; }, 300);
        // Objects handed to deleteLater() are deleted now instead of waiting for an outer event
        // loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(times.begin(), times.end());
    // Five passes give index 2, the exact middle value.
    state.counters["median_push_to_frame_ms"] = times[times.size() / 2];
    state.counters["max_push_to_frame_ms"] = times.last();
    state.counters["page_rss_MB"] = double(rssGrowth) / (1024.0 * 1024.0);
}
// The benchmark's own time also covers the teardown and its 300 ms wait, so the time to the first
// frame is found in the counters.
BENCHMARK(BM_PreviewPushToFirstFrameCached1080p)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
