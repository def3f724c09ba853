// The lecture sync against the stand-in library: 5,000 new lectures into an empty store, then a sync with 100
// changed and 100 deleted entries. Each iteration starts from a fresh account file so the first sync always
// writes all 5,000 rows. Real time: the work is spread over the worker, the stand-in and the event loop.
#include "features/lecture/lecture_api.h"
#include "features/lecture/lecture_dao.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"
#include "support/standin_video_library.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kLectures = 5000;
constexpr int kChanged = 100;

struct Fixture {
    AccountFixture account;
    StandinServer server;
    StandinVideoLibrary library{server};
    QList<StandinVideoLibrary::Lecture> full;
    int accounts = 0;

    Fixture()
    {
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        for (int i = 0; i < kLectures; ++i)
            full.append({QStringLiteral("lecture-%1").arg(i), QStringLiteral("Lecture number %1").arg(i),
                         QStringLiteral("/images/lecture/%1.jpg").arg(i),
                         QStringLiteral("/images/lecture/%1.mp4").arg(i), QStringLiteral("12:34"),
                         1'700'000'000'000 + i});
    }

    // A new member: an empty store.
    void freshAccount()
    {
        account.setAccount(QStringLiteral("bench%1").arg(++accounts));
        library.lectures = full;
    }
    // 100 entries deleted on the server and 100 others changed (newer than the newest stored).
    void changeLibrary()
    {
        library.lectures = full.mid(kChanged);
        for (int i = 0; i < kChanged; ++i) {
            auto& l = library.lectures[i * 10];
            l.videoName += QStringLiteral(" (new)");
            l.createTime = 1'800'000'000'000 + i;
        }
    }
};

Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

void check(benchmark::State& state, qsizetype expected)
{
    const auto items = runTask(LectureApi::instance().syncFromWeb(), 60000);
    if (!items || items->size() != expected)
        state.SkipWithError("sync failed");
}

void BM_FirstSyncOf5000(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.freshAccount();
        state.ResumeTiming();
        check(state, kLectures);
    }
}
BENCHMARK(BM_FirstSyncOf5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SecondSync100Changed100Deleted(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.freshAccount();
        check(state, kLectures);
        f.changeLibrary();
        state.ResumeTiming();
        check(state, kLectures - kChanged);
    }
}
BENCHMARK(BM_SecondSync100Changed100Deleted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
