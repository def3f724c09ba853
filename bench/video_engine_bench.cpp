// The video engine on real libmpv and clips made with ffmpeg, on the real clock:
// - the longest UI-thread stall over 50 create/initialize/dispose cycles;
// - create to the first frame on a surface (software scene graph, offscreen) for a 720x1280 H.264 clip on disk and
//   over loopback from the stand-in;
// - the UI-thread time of dispose();
// - resident memory per live engine, five engines showing their first frame.
#include "features/media/video_engines.h"
#include "features/media/video_surface.h"

#include "support/media_fixtures.h"
#include "support/qml_harness.h"
#include "support/run_task.h"
#include "support/stall_meter.h"
#include "support/standin_server.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

struct Clips {
    QTemporaryDir dir;
    QString portrait;
    QByteArray portraitBytes;
    StandinServer server;

    Clips()
    {
        portrait = MediaFixtures::makeClip(dir.path(), QStringLiteral("portrait.mp4"), 3.0, 720, 1280, true);
        QFile file(portrait);
        if (portrait.isEmpty() || !file.open(QIODevice::ReadOnly))
            qFatal("[Bench] ffmpeg could not make the clip");
        portraitBytes = file.readAll();
        server.on(QStringLiteral("/v/portrait.mp4"),
                  [this](const StandinRequest& r) { return StandinReply::ranged(r, portraitBytes, "video/mp4"); });
    }
};

Clips& clips()
{
    static auto* c = new Clips;
    return *c;
}

void pump(int realMs)
{
    QDeadlineTimer until(realMs);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

std::unique_ptr<VideoEngine> makeEngine(const QString& file, const QString& url)
{
    auto engine = runTask(VideoEngines::create(file, url), 30000);
    if (!engine || !*engine)
        return nullptr;
    return std::move(*engine);
}

bool initialized(VideoEngine& engine)
{
    auto started = startTask(engine.initialize());
    return waitUntil([&] { return started->done; }, 30000) && !started->error;
}

// Whether the surface in the middle of the window shows a picture (the test pattern is bright; the bars black).
bool showsFrame(QmlHarness& harness)
{
    const QImage shot = harness.grab();
    const QRgb middle = shot.pixel(shot.width() / 2, shot.height() / 4);
    return qRed(middle) + qGreen(middle) + qBlue(middle) > 100;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_CreateInitializeDispose50Cycles(benchmark::State& state)
{
    Clips& c = clips();
    double longestMs = 0;
    double disposeMs = 0;
    double disposeCpuMs = 0;
    double createMs = 0;
    double openMs = 0;
    StallMeter::Split split;
    // The first engine loads the media module and libmpv's libraries: once a run, not a cycle's cost.
    if (auto warm = makeEngine(c.portrait, {}); !warm || !initialized(*warm)) {
        state.SkipWithError("the clip did not open");
        return;
    }
    pump(300);
    for (auto _ : state) {
        StallMeter meter;
        meter.start();
        for (int i = 0; i < 50; ++i) {
            // Where a stall comes from: making the player (libmpv's create and initialise) and the open's
            // synchronous commands, up to the load wait's first poll.
            QElapsedTimer clock;
            clock.start();
            auto engine = makeEngine(c.portrait, {});
            createMs = std::max(createMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
            if (!engine) {
                state.SkipWithError("no engine");
                return;
            }
            clock.restart();
            auto started = startTask(engine->initialize());
            openMs = std::max(openMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
            if (!waitUntil([&] { return started->done; }, 30000) || started->error) {
                state.SkipWithError("the clip did not open");
                return;
            }
            clock.restart();
            const double cpuBefore = threadCpuMs();
            engine->dispose();
            disposeMs = std::max(disposeMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
            disposeCpuMs = std::max(disposeCpuMs, threadCpuMs() - cpuBefore);
            engine.reset();
        }
        longestMs = std::max(longestMs, meter.longestMs());
        split = meter.longestSplit();
        meter.stop();
    }
    state.counters["longest_ui_stall_ms"] = longestMs;
    state.counters["longest_dispose_ms"] = disposeMs;
    // The UI thread's own processor time in dispose(), apart from time it waited for a processor.
    state.counters["longest_dispose_cpu_ms"] = disposeCpuMs;
    state.counters["longest_create_ms"] = createMs;
    state.counters["longest_open_start_ms"] = openMs;
    // Of the longest stall: the UI thread running, waiting for a processor, sleeping (on a lock or a call).
    state.counters["stall_running_ms"] = split.runningMs;
    state.counters["stall_queued_ms"] = split.queuedMs;
    state.counters["stall_sleeping_ms"] = split.sleepingMs;
}
BENCHMARK(BM_CreateInitializeDispose50Cycles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void firstFrame(benchmark::State& state, bool overLoopback)
{
    Clips& c = clips();
    const QString file = overLoopback ? QString() : c.portrait;
    const QString url = overLoopback ? c.server.filesUrl(QStringLiteral("/v/portrait.mp4")) : QString();
    std::vector<double> times;
    for (auto _ : state) {
        QmlHarness harness(QSize(360, 640));
        QElapsedTimer clock;
        clock.start();
        auto engine = makeEngine(file, url);
        if (!engine || !initialized(*engine)) {
            state.SkipWithError("the clip did not open");
            return;
        }
        QQuickItem* surface =
            harness.loadQml("import QtQuick\nimport Marlowfen\nVideoSurface { width: 360; height: 640 }",
                            {{QStringLiteral("engine"), QVariant::fromValue<QObject*>(engine.get())}});
        if (!surface || !waitUntil([&] { return showsFrame(harness); }, 30000)) {
            state.SkipWithError("no frame shown");
            return;
        }
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        engine->dispose();
        pump(50);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
}

void BM_FirstFrameOfACachedClip(benchmark::State& state) { firstFrame(state, false); }
BENCHMARK(BM_FirstFrameOfACachedClip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

void BM_FirstFrameOverLoopback(benchmark::State& state) { firstFrame(state, true); }
BENCHMARK(BM_FirstFrameOverLoopback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

void BM_MemoryPerLiveEngine(benchmark::State& state)
{
    Clips& c = clips();
    constexpr int kEngines = 5;
    double perEngineMb = 0;
    for (auto _ : state) {
        pump(300);
        const qint64 before = residentBytes();
        std::vector<std::unique_ptr<QmlHarness>> windows;
        std::vector<std::unique_ptr<VideoEngine>> engines;
        for (int i = 0; i < kEngines; ++i) {
            auto engine = makeEngine(c.portrait, {});
            if (!engine || !initialized(*engine)) {
                state.SkipWithError("the clip did not open");
                return;
            }
            auto harness = std::make_unique<QmlHarness>(QSize(360, 640));
            harness->loadQml("import QtQuick\nimport Marlowfen\nVideoSurface { width: 360; height: 640 }",
                             {{QStringLiteral("engine"), QVariant::fromValue<QObject*>(engine.get())}});
            if (!waitUntil([&] { return showsFrame(*harness); }, 30000)) {
                state.SkipWithError("no frame shown");
                return;
            }
            engines.push_back(std::move(engine));
            windows.push_back(std::move(harness));
        }
        pump(300);
        perEngineMb = static_cast<double>(residentBytes() - before) / kEngines / (1024.0 * 1024.0);
        for (auto& engine : engines)
            engine->dispose();
        windows.clear();
        engines.clear();
        pump(500);
    }
    state.counters["resident_mb_per_engine"] = perEngineMb;
}
BENCHMARK(BM_MemoryPerLiveEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
