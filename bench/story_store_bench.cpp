// The story store: one member's list read from story.db holding 10,000 stories of many members, as every story
// page's first frame does. The argument is how many of them are the member's own.
#include "features/story/story_dao.h"

#include "support/bench_account.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kStories = 10'000;

QList<DbStatement> storyBatch(int own)
{
    QList<DbStatement> statements;
    statements.reserve(kStories);
    for (int i = 0; i < kStories; ++i) {
        StoryItem s;
        s.storyId = i + 1;
        s.username = i < own ? QStringLiteral("bench") : QStringLiteral("member%1").arg(i % 97);
        s.content =
            QStringLiteral("A day out by the river, number %1, with a long enough text to be a real note.").arg(i);
        // Times scattered over the years, so the order has to come from the index, not the insert order.
        s.storyTime = QStringLiteral("%1%2")
                          .arg(1900 + (i * 7919) % 200, 4, 10, QLatin1Char('0'))
                          .arg(QStringLiteral("0101120000"));
        s.photos = QStringLiteral("story/photo/a%1.jpg,story/photo/b%1.jpg").arg(i);
        s.createTime = QStringLiteral("2024-01-01 10:00:00");
        QVariantMap row = s.toMap();
        row.remove(QStringLiteral("id"));
        statements << DbStatement::insertOrReplace(QStringLiteral("story"), row);
    }
    return statements;
}

void BM_GetAllStoryOfOneMember(benchmark::State& state)
{
    BenchAccount account;
    StoryDao& dao = StoryDao::instance();
    const int own = int(state.range(0));
    const Database db = QCoro::waitFor(dao.database());
    QCoro::waitFor(db.batch(storyBatch(own)));
    for (auto _ : state) {
        if (QCoro::waitFor(dao.getAllStory(QStringLiteral("bench"))).size() != own)
            state.SkipWithError("a story is missing");
    }
    state.SetItemsProcessed(state.iterations() * own);
    QCoro::waitFor(dao.close());
}
BENCHMARK(BM_GetAllStoryOfOneMember)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
