// The story controller over 10,000 stored stories of the member and 20 queued ones: the local phase of a load
// (story.db read, queue merged in, list model filled), a load that replaces the stored list from the stand-in's
// 10,000-story answer, and refreshLocal after a queue change. Real time: the work is spread over the database
// worker, the stand-in and the event loop.
#include "features/story/story_controller.h"
#include "features/story/story_dao.h"
#include "features/story/story_image_prefetcher.h"
#include "features/story/story_pending_dao.h"
#include "features/story/story_upload_queue.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kStories = 10'000;
constexpr int kQueued = 20;
const QString kUser = QStringLiteral("bench");

StoryItem storyNumber(int i)
{
    StoryItem s;
    s.storyId = i + 1;
    s.username = kUser;
    s.content = QStringLiteral("A day out by the river, number %1, with a long enough text to be a real note.").arg(i);
    s.storyTime = QStringLiteral("%1%2").arg(1900 + (i * 7919) % 200, 4, 10, QLatin1Char('0')).arg("0101120000");
    s.photos = QStringLiteral("story/photo/a%1.jpg,story/photo/b%1.jpg").arg(i);
    s.createTime = QStringLiteral("2024-01-01 10:00:00");
    return s;
}

struct Fixture {
    AccountFixture account;
    StandinServer server;
    StandinStoryModel model{server};
    std::unique_ptr<StoryUploadQueue> queue;
    StoryImagePrefetcher prefetcher{
        {.fetch = [](QString) -> QCoro::Task<> { co_return; }, .online = [] { return false; }}};
    bool serverUp = false;

    Fixture()
    {
        account.setAccount(kUser);
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        server.onServlet(QStringLiteral("user"), [this](const StandinRequest&) {
            if (!serverUp)
                return StandinReply::withStatus(500);
            return StandinReply::json(R"({"username":"bench","nickname":"Bench","score":1})");
        });
        QList<StoryItem> stored;
        for (int i = 0; i < kStories; ++i) {
            stored << storyNumber(i);
            const StoryItem& s = stored.last();
            model.addStory({.storyId = s.storyId,
                            .username = kUser,
                            .content = s.content,
                            .storyTime = s.storyTime,
                            .photos = s.photos,
                            .createTime = s.createTime});
        }
        runVoidTask(StoryDao::instance().replaceAllStory(kUser, stored), 60'000);
        for (int i = 0; i < kQueued; ++i) {
            StoryPendingItem item;
            item.pendingId = QStringLiteral("bench-%1").arg(i);
            item.username = kUser;
            item.content = QStringLiteral("queued %1").arg(i);
            item.storyTime = QStringLiteral("20240601000000");
            item.storyId = i % 2 == 0 ? 0 : i * 300; // half new, half edits of stored stories
            item.images = {QStringLiteral("story/photo/q%1.jpg").arg(i)};
            runTask(StoryPendingDao::instance().insert(item));
        }
        StoryUploadQueueDeps deps;
        deps.hasNetwork = [](QString) -> QCoro::Task<bool> { co_return false; };
        queue = std::make_unique<StoryUploadQueue>(std::move(deps));
    }

    std::unique_ptr<StoryController> controller()
    {
        return std::make_unique<StoryController>(StoryControllerDeps{queue.get(), &prefetcher});
    }
};

Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

void BM_LoadLocalPhase(benchmark::State& state)
{
    Fixture& f = fixture();
    f.serverUp = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = f.controller();
        bool shown = false;
        QObject::connect(controller.get(), &StoryController::changed, controller.get(), [&] { shown = true; });
        state.ResumeTiming();
        const auto loading = startTask(controller->load(kUser));
        waitUntil([&] { return shown; }, 60'000);
        state.PauseTiming();
        if (controller->storyModel()->count() != kStories + kQueued / 2)
            state.SkipWithError("the list is not complete");
        waitUntil([&] { return loading->done; }, 60'000);
        controller.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLocalPhase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_LoadReplacingFromTheServer(benchmark::State& state)
{
    Fixture& f = fixture();
    f.serverUp = true;
    auto controller = f.controller();
    for (auto _ : state) {
        if (!runVoidTask(controller->load(kUser), 60'000) || controller->isOffline() ||
            controller->storyModel()->count() != kStories + kQueued / 2)
            state.SkipWithError("the load failed");
    }
    f.serverUp = false;
}
BENCHMARK(BM_LoadReplacingFromTheServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The list model alone, the shown list turning from story-time order to the server's id order and back (what each
// load above does twice).
void BM_ModelTakesANewOrder(benchmark::State& state)
{
    QList<StoryItem> byId;
    for (int i = 0; i < kStories; ++i)
        byId << storyNumber(i);
    QList<StoryItem> byTime = byId;
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const StoryItem& a, const StoryItem& b) { return a.storyTime > b.storyTime; });
    StoryListModel model;
    model.setStories(byTime, true, QStringLiteral("h"));
    bool server = true;
    for (auto _ : state) {
        model.setStories(server ? byId : byTime, true, QStringLiteral("h"));
        server = !server;
    }
}
BENCHMARK(BM_ModelTakesANewOrder)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReplaceAllStory(benchmark::State& state)
{
    QList<StoryItem> items;
    for (int i = 0; i < kStories; ++i)
        items << storyNumber(i);
    fixture();
    for (auto _ : state)
        runVoidTask(StoryDao::instance().replaceAllStory(kUser, items), 60'000);
}
BENCHMARK(BM_ReplaceAllStory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RefreshLocalAfterAQueueChange(benchmark::State& state)
{
    Fixture& f = fixture();
    auto controller = f.controller();
    runVoidTask(controller->load(kUser), 60'000);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StoryPendingItem item;
        item.pendingId = QStringLiteral("bench-extra-%1").arg(n++);
        item.username = kUser;
        item.content = QStringLiteral("one more");
        item.storyTime = QStringLiteral("20240701000000");
        item.images = {QStringLiteral("story/photo/x.jpg")};
        runTask(StoryPendingDao::instance().insert(item));
        state.ResumeTiming();
        runVoidTask(controller->refreshLocal(), 60'000);
    }
    if (controller->storyModel()->count() != kStories + kQueued / 2 + n)
        state.SkipWithError("the list is not complete");
}
BENCHMARK(BM_RefreshLocalAfterAQueueChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
