// The upload queue's restart: 1,000 queued stories of nine photos each (rows and folders) and 200 folders no row
// owns. Measured from start() to the first upload request, and the longest time the UI thread was held meanwhile
// and until the restart scan ended (a 1 ms timer's longest gap). Reachability answers at once and the upload fails
// at once: what is measured is the queue's own work. Real time and real files.
#include "core/storage/app_prefs.h"
#include "core/utils/app_folders.h"
#include "features/story/story_pending_dao.h"
#include "features/story/story_upload_queue.h"

#include "support/bench_account.h"
#include "support/stall_meter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kStories = 1000;
constexpr int kPhotos = 9;
constexpr int kOrphans = 200;

QByteArray photoBytes()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(qRgb(90, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Writes the same bytes as 0.jpg to 8.jpg and, when paths is given, appends the full paths in that
// order. Opening for writing truncates, so an existing folder is refilled.
void writePhotos(const QString& folder, const QByteArray& bytes, QStringList* paths = nullptr)
{
    QDir().mkpath(folder);
    for (int p = 0; p < kPhotos; ++p) {
        const QString path = QDir(folder).filePath(QString::number(p) + QStringLiteral(".jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("[Bench] cannot write %s", qPrintable(path));
        if (paths)
            *paths << path;
    }
}

// The account is declared first, so the preferences and the database folder are set before the
// constructor body reads the username and inserts rows.
struct Fixture {
    BenchAccount account;
    QString root;
    QByteArray photo = photoBytes();

    Fixture()
    {
        AppFolders::setApplicationSupport(account.dir.filePath(QStringLiteral("support")));
        root = QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("story_pending"));
        const QString user = AppPrefs::username();
        for (int i = 0; i < kStories; ++i) {
            StoryPendingItem item;
            // The photo folder takes the row's pendingId as its name, which ties the two together:
            // i = 5 gives the username followed by -1700000000005 for both.
            item.pendingId = user + QStringLiteral("-%1").arg(1'700'000'000'000LL + i);
            item.username = user;
            item.content = QStringLiteral("Queued story number %1").arg(i);
            item.storyTime = QStringLiteral("2026-12-19 08:00:00");
            item.createTimeDb = QStringLiteral("20261219080000");
            // Fills item.images before the insert, so the row is stored with the paths of files
            // already written.
            writePhotos(QDir(root).filePath(item.pendingId), photo, &item.images);
            QCoro::waitFor(StoryPendingDao::instance().insert(item));
        }
    }

    // Orphan numbers start at 1800000000000 while the rows end at 1700000000999, so no orphan
    // folder can share a queued story's name.
    QString orphan(int j) const
    {
        return QDir(root).filePath(AppPrefs::username() + QStringLiteral("-%1").arg(1'800'000'000'000LL + j));
    }
    // Called before each run, since the scan of the run before is expected to have removed these
    // folders.
    void makeOrphans()
    {
        for (int j = 0; j < kOrphans; ++j)
            writePhotos(orphan(j), photo);
    }
    int folders() const { return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }
};

// Built on the first call and kept for the rest of the process, so the 1,000 rows and their
// folders are written once for all runs.
Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

void BM_RestartScan1000Stories200Orphans(benchmark::State& state)
{
    Fixture& f = fixture();
    double worstBlockMs = 0;
    double worstScanMs = 0;
    for (auto _ : state) {
        f.makeOrphans();
        QElapsedTimer clock;
        std::optional<qint64> firstUploadNs;
        StoryUploadQueueDeps deps;
        deps.hasNetwork = [](QString) -> QCoro::Task<bool> { co_return true; };
        // Records the time of the first request only. The co_return after the throw is never
        // reached, but it makes the lambda a coroutine, so the exception travels through the task
        // instead of leaving the call itself.
        deps.upload = [&](StoryUpload) -> QCoro::Task<nlohmann::ordered_json> {
            if (!firstUploadNs)
                firstUploadNs = clock.nsecsElapsed();
            throw std::runtime_error("benchmark: not sent");
            co_return nlohmann::ordered_json();
        };
        // The upload lambda holds references to clock and firstUploadNs, so both are declared
        // before the queue and outlive it.
        StoryUploadQueue queue(std::move(deps));
        StallMeter meter;
        meter.start();
        clock.start();
        queue.start();
        // The first upload and the end of the scan may come in either order, so the loop runs
        // until both have happened; firstUploadNs therefore holds a value when it is read below.
        while (!firstUploadNs || queue.isScanning())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double scanMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        worstBlockMs = std::max(worstBlockMs, meter.longestMs());
        worstScanMs = std::max(worstScanMs, scanMs);
        meter.stop();
        state.SetIterationTime(static_cast<double>(*firstUploadNs) / 1e9);
        queue.dispose();
        QCoreApplication::processEvents();
        // 1,200 folders stand before the scan, and exactly as many as there are rows, 1,000, must
        // remain.
        if (f.folders() != kStories)
            state.SkipWithError("the scan left orphans or removed a queued story's folder");
    }
    state.counters["longest_ui_block_ms"] = worstBlockMs;
    state.counters["scan_end_ms"] = worstScanMs;
}
BENCHMARK(BM_RestartScan1000Stories200Orphans)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

namespace {

// The same meter over an idle event loop for as long: what the machine alone holds the thread for.
void BM_IdleEventLoopFor600ms(benchmark::State& state)
{
    double worstBlockMs = 0;
    for (auto _ : state) {
        StallMeter meter;
        meter.start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 600)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        worstBlockMs = std::max(worstBlockMs, meter.longestMs());
        meter.stop();
    }
    // Has the restart benchmark's counter name, so the two results can be set side by side.
    state.counters["longest_ui_block_ms"] = worstBlockMs;
}
BENCHMARK(BM_IdleEventLoopFor600ms)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
