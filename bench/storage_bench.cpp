// The database layer: 10,000 member records saved in one batch and read back by name, and the round trip of one
// request through the worker.
#include "core/storage/database.h"
#include "core/storage/database_factory.h"
#include "features/contacts/user_dao.h"
#include "models/user.h"

#include "support/bench_account.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMembers = 10'000;

QString memberName(int i) { return QStringLiteral("member%1").arg(i); }

User member(int i)
{
    User u;
    u.username = memberName(i);
    u.nickname = QStringLiteral("Member %1").arg(i);
    u.avatar = QStringLiteral("avatar/%1.jpg").arg(i);
    u.score = i;
    u.level = i % 7;
    u.email = u.username + QStringLiteral("@example.test");
    u.createTime = QStringLiteral("2024-01-01 10:00:00");
    return u;
}

QList<DbStatement> memberBatch()
{
    QList<DbStatement> statements;
    statements.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) {
        QVariantMap row = member(i).toDb();
        row.insert(QStringLiteral("update_time"), qint64(i));
        statements << DbStatement::insertOrReplace(QStringLiteral("user"), row);
    }
    return statements;
}

void BM_SaveMembersInOneBatch(benchmark::State& state)
{
    BenchAccount account;
    const QList<DbStatement> statements = memberBatch();
    Database db = QCoro::waitFor(Database::open(QStringLiteral("batch.db"), UserDao::schema()));
    for (auto _ : state)
        QCoro::waitFor(db.batch(statements));
    state.SetItemsProcessed(state.iterations() * kMembers);
    QCoro::waitFor(db.close());
}
BENCHMARK(BM_SaveMembersInOneBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each member read by name through the cache, one after the other, as a page would.
QCoro::Task<int> readAll(UserDao& dao)
{
    int found = 0;
    for (int i = 0; i < kMembers; ++i) {
        const std::optional<User> user = co_await dao.getUser(memberName(i));
        found += user ? 1 : 0;
    }
    co_return found;
}

void BM_ReadMembersBackByName(benchmark::State& state)
{
    BenchAccount account;
    UserDao& dao = UserDao::instance();
    QCoro::waitFor(dao.open());
    Database db = QCoro::waitFor(Database::open(QDir(account.dir.path()).filePath("tavenor_bench_user.db")));
    QCoro::waitFor(db.batch(memberBatch()));
    QCoro::waitFor(db.close());
    for (auto _ : state) {
        if (QCoro::waitFor(readAll(dao)) != kMembers)
            state.SkipWithError("a member is missing");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
    QCoro::waitFor(dao.close());
}
BENCHMARK(BM_ReadMembersBackByName)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kTrips = 1000;

QCoro::Task<> awaitInTurn(Database db, int count)
{
    const QString sql = QStringLiteral("SELECT 1");
    for (int i = 0; i < count; ++i)
        co_await db.query(sql);
}

// Requests that do almost nothing on the worker, awaited one after the other by a coroutine: the cost of
// crossing to the worker and back to the UI thread's event loop ("us_per_request").
void BM_RoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    Database db = QCoro::waitFor(Database::open(QDir(dir.path()).filePath("trip.db")));
    for (auto _ : state)
        QCoro::waitFor(awaitInTurn(db, kTrips));
    state.counters["us_per_request"] = benchmark::Counter(double(state.iterations()) * kTrips,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    QCoro::waitFor(db.close());
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
