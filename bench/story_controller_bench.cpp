// The story controller over 10,000 stored stories of the member and 20 queued ones: the local phase of a load
// (story.db read, queue merged in, list model filled), a load that replaces the stored list from the stand-in's
// 10,000-story answer, and refreshLocal after a queue change. Real time: the work is spread over the database
// worker, the stand-in and the event loop. The stand-in forms its answers before the timing starts (the server's
// work is not the client's); it still sends them from this thread.
#include "features/story/story_controller.h"
#include "features/story/story_dao.h"
#include "features/story/story_image_prefetcher.h"
#include "features/story/story_pending_dao.h"
#include "features/story/story_upload_queue.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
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

// The list answer with a new story on top and the text of the one in the middle changed.
QByteArray withOneNewAndOneEdited(const QByteArray& answer)
{
    auto json = nlohmann::ordered_json::parse(answer.toStdString());
    const std::pair<const char*, const char*> top[] = {{"story_ids", "20001"},
                                                       {"contents", "A new one"},
                                                       {"photos", ""},
                                                       {"story_times", "21000101120000"},
                                                       {"create_times", "2024-01-02 10:00:00"},
                                                       {"edit_times", ""}};
    for (const auto& [key, value] : top)
        json[key] = std::string(value) + "§" + json[key].get<std::string>();
    std::string& contents = json["contents"].get_ref<std::string&>();
    const std::string middle = QStringLiteral("number %1,").arg(kStories / 2).toStdString();
    contents.replace(contents.find(middle), middle.size(), middle + " edited,");
    return QByteArray::fromStdString(json.dump());
}

struct Fixture {
    AccountFixture account;
    StandinServer server;
    StandinStoryModel model{server};
    std::unique_ptr<StoryUploadQueue> queue;
    // The list answers, formed once: the stored list, and the same with one story more on top and one edited.
    QByteArray sameAnswer;
    QByteArray changedAnswer;
    bool answerChanges = false;
    int listAnswers = 0;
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
        sameAnswer = model.listAnswer(kUser);
        changedAnswer = withOneNewAndOneEdited(sameAnswer);
        server.onServlet(QStringLiteral("story"), [this](const StandinRequest&) {
            const bool changes = answerChanges && listAnswers++ % 2 == 0;
            return StandinReply::json(changes ? changedAnswer : sameAnswer);
        });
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

// The same with a list that changes on every load: one story more on top and one edited, then back.
void BM_LoadReplacingAChangedList(benchmark::State& state)
{
    Fixture& f = fixture();
    f.serverUp = true;
    f.answerChanges = true;
    f.listAnswers = 0;
    auto controller = f.controller();
    for (auto _ : state) {
        const qsizetype expected = kStories + kQueued / 2 + (f.listAnswers % 2 == 0 ? 1 : 0);
        if (!runVoidTask(controller->load(kUser), 60'000) || controller->isOffline() ||
            controller->storyModel()->count() != expected)
            state.SkipWithError("the load failed");
    }
    f.answerChanges = false;
    f.serverUp = false;
}
BENCHMARK(BM_LoadReplacingAChangedList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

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

// Every row changes on each replacement (the texts alternate), so all of them are written.
void BM_ReplaceAllStory(benchmark::State& state)
{
    std::array<QList<StoryItem>, 2> lists;
    for (int i = 0; i < kStories; ++i) {
        lists[0] << storyNumber(i);
        lists[1] << storyNumber(i);
        lists[1].last().content += QStringLiteral(" Edited.");
    }
    fixture();
    int n = 0;
    for (auto _ : state)
        runVoidTask(StoryDao::instance().replaceAllStory(kUser, lists[++n % 2]), 60'000);
    runVoidTask(StoryDao::instance().replaceAllStory(kUser, lists[0]), 60'000);
}
BENCHMARK(BM_ReplaceAllStory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// A replacement by the list already stored: read and compared, nothing written.
void BM_ReplaceAllStoryUnchanged(benchmark::State& state)
{
    QList<StoryItem> items;
    for (int i = 0; i < kStories; ++i)
        items << storyNumber(i);
    fixture();
    for (auto _ : state)
        runVoidTask(StoryDao::instance().replaceAllStory(kUser, items), 60'000);
}
BENCHMARK(BM_ReplaceAllStoryUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
