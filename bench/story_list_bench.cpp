// The story list page over a timeline of 10,000 stored stories whose photos are in the disk cache: opening it up
// to the first screen of cards drawn, then scrolling the whole list a screen at a time and the memory the full
// scroll left above the first screen. A step is the move up to the frame the window's own render loop swaps: the
// cards built, laid out and drawn (offscreen, software rendering, all on the UI thread). It is measured as the UI
// thread's processor time (what the thread spent) and as real time (that plus waiting for a processor).
#include "features/main/app_wiring.h"
#include "features/story/story_controller.h"
#include "features/story/story_dao.h"
#include "features/story/story_image_prefetcher.h"
#include "features/story/story_list_services.h"
#include "features/story/story_upload_queue.h"

#include "support/account_fixture.h"
#include "support/qml_harness.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"

#include <QBuffer>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kStories = 10'000;
constexpr int kDistinctPhotos = 40;
const QString kUser = QStringLiteral("bench");

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(const std::vector<double>& sorted, int p)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * p / 100)];
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

QByteArray photo(int i)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

struct Fixture {
    AccountFixture account;
    StandinServer server;
    StandinStoryModel model{server};
    std::unique_ptr<StoryUploadQueue> queue;
    StoryImagePrefetcher prefetcher{
        {.fetch = [](QString) -> QCoro::Task<> { co_return; }, .online = [] { return false; }}};
    std::unique_ptr<StoryController> controller;

    Fixture()
    {
        account.setAccount(kUser);
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        server.onServlet(QStringLiteral("user"), [](const StandinRequest&) {
            return StandinReply::json(R"({"username":"bench","nickname":"Bench","score":1})");
        });
        for (int p = 0; p < kDistinctPhotos; ++p)
            model.addPicture(QStringLiteral("story/photo/p%1.jpg").arg(p), photo(p));
        for (int i = 0; i < kStories; ++i) {
            QStringList photos;
            for (int k = 0; k < i % 5; ++k)
                photos << QStringLiteral("story/photo/p%1.jpg").arg((i + k) % kDistinctPhotos);
            model.addStory({.username = kUser,
                            .content = QStringLiteral("A day out by the river, number %1, with a text long enough "
                                                      "to wrap onto a second line of the card.")
                                           .arg(i),
                            .storyTime = QStringLiteral("%1%2").arg(2100 - i / 50).arg("0101120000"),
                            .photos = photos.join(QLatin1Char(','))});
        }
        StoryUploadQueueDeps deps;
        deps.hasNetwork = [](QString) -> QCoro::Task<bool> { co_return false; };
        queue = std::make_unique<StoryUploadQueue>(std::move(deps));
        controller = std::make_unique<StoryController>(StoryControllerDeps{queue.get(), &prefetcher});
        runVoidTask(controller->load(kUser), 120'000);
    }

    std::unique_ptr<QmlHarness> open()
    {
        auto harness = std::make_unique<QmlHarness>(QSize(450, 845));
        AppWiring wiring;
        wiring.storyList.controller = [this] { return controller.get(); };
        wiring.storyList.username = [] { return kUser; };
        AppWiring::install(harness->engine(), wiring);
        return harness;
    }
};

Fixture& fixture()
{
    // A requested frame is drawn at once rather than after the platform's idle wait of 5 ms.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    static auto* f = new Fixture;
    return *f;
}

QQuickItem* timeline(QmlHarness& h) { return QmlHarness::findInTree(h.window()->contentItem(), "storyTimeline"); }

// Until every card on screen has its photos drawn (from the disk cache after the warm-up).
bool photosReady(QmlHarness& h)
{
    QQuickItem* list = timeline(h);
    QList<QQuickItem*> stack{list};
    while (!stack.isEmpty()) {
        QQuickItem* item = stack.takeLast();
        if (item->objectName() == QLatin1String("cachedNetImageImage")) {
            const QPointF top = item->mapToItem(list, QPointF(0, 0));
            const int status = item->property("status").toInt();
            if (top.y() < list->height() && top.y() + item->height() > 0 && status != 1 /*Ready*/ && status != 3)
                return false;
        }
        stack << item->childItems();
    }
    return true;
}

void BM_OpenToTheFirstScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    {
        // Warm-up: the first screen's photos reach the disk cache.
        auto h = f.open();
        h->loadType(QStringLiteral("StoryListPage"), {{"username", kUser}});
        waitUntil([&] { return timeline(*h) && timeline(*h)->isVisible() && photosReady(*h); }, 30'000);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto h = f.open();
        state.ResumeTiming();
        h->loadType(QStringLiteral("StoryListPage"), {{"username", kUser}});
        if (!waitUntil([&] { return timeline(*h) && timeline(*h)->isVisible() && photosReady(*h); }, 30'000))
            state.SkipWithError("no first screen");
        h->grab();
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToTheFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ScrollTheWholeListAScreenAtATime(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto h = f.open();
        h->loadType(QStringLiteral("StoryListPage"), {{"username", kUser}});
        waitUntil([&] { return timeline(*h) && timeline(*h)->isVisible() && photosReady(*h); }, 30'000);
        h->grab();
        const qint64 firstScreen = residentBytes();
        QQuickItem* list = timeline(*h);
        std::vector<double> cpu;
        std::vector<double> wall;
        QElapsedTimer clock;
        QEventLoop frame;
        QTimer lost;
        lost.setSingleShot(true);
        QObject::connect(&lost, &QTimer::timeout, &frame, &QEventLoop::quit);
        QObject::connect(h->window(), &QQuickWindow::frameSwapped, &frame, &QEventLoop::quit);
        int lostFrames = 0;
        for (int guard = 0; guard < 100'000; ++guard) {
            const qreal end =
                list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
            const qreal y = list->property("contentY").toReal();
            if (y >= end - 0.5)
                break;
            clock.start();
            const double cpuStart = threadCpuMs();
            list->setProperty("contentY", std::min(end, y + list->height()));
            lost.start(5000);
            frame.exec(); // polish, the new cards built, the frame drawn and swapped
            if (!lost.isActive())
                ++lostFrames;
            lost.stop();
            cpu.push_back(threadCpuMs() - cpuStart);
            wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        // The photos of the last screen arrive through the cache's worker; then memory is read.
        waitUntil([&] { return photosReady(*h); }, 30'000);
        const qint64 afterScroll = residentBytes();
        std::sort(cpu.begin(), cpu.end());
        std::sort(wall.begin(), wall.end());
        state.counters["steps"] = static_cast<double>(cpu.size());
        state.counters["cpu_median_ms"] = percentile(cpu, 50);
        state.counters["cpu_p95_ms"] = percentile(cpu, 95);
        state.counters["cpu_worst_ms"] = cpu.empty() ? 0 : cpu.back();
        state.counters["real_median_ms"] = percentile(wall, 50);
        state.counters["real_p95_ms"] = percentile(wall, 95);
        state.counters["real_worst_ms"] = wall.empty() ? 0 : wall.back();
        state.counters["mem_above_first_MB"] = static_cast<double>(afterScroll - firstScreen) / (1024.0 * 1024.0);
        if (lostFrames > 0)
            state.SkipWithError("a step drew no frame");
        if (list->property("count").toInt() != kStories)
            state.SkipWithError("the list is not complete");
    }
}
BENCHMARK(BM_ScrollTheWholeListAScreenAtATime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
