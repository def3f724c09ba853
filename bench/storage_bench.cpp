// The database layer: 10,000 member records saved in one batch and read back by name, and the round trip of one
// request through the worker.
#include "core/storage/database.h"
#include "core/storage/database_factory.h"
#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"
#include "models/user.h"

#include "support/fake_plugins.h"
#include "support/run_task.h"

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

struct BenchAccount {
    QTemporaryDir dir;
    FakePlugins plugins;
    BenchAccount()
    {
        AppPrefs::setStoreFolder(dir.path());
        runVoidTask(AppPrefs::init());
        setDatabasesPath(dir.path());
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), QStringLiteral("bench")));
    }
};

void BM_SaveMembersInOneBatch(benchmark::State& state)
{
    BenchAccount account;
    const QList<DbStatement> statements = memberBatch();
    Database db = *runTask(Database::open(QStringLiteral("batch.db"), UserDao::schema()));
    for (auto _ : state)
        runVoidTask(db.batch(statements), 600'000);
    state.SetItemsProcessed(state.iterations() * kMembers);
    runVoidTask(db.close());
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
    runVoidTask(dao.open());
    Database db = *runTask(Database::open(QDir(account.dir.path()).filePath("tavenor_bench_user.db")));
    runVoidTask(db.batch(memberBatch()), 600'000);
    runVoidTask(db.close());
    for (auto _ : state) {
        if (*runTask(readAll(dao), 600'000) != kMembers)
            state.SkipWithError("a member is missing");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
    runVoidTask(dao.close());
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
    Database db = *runTask(Database::open(QDir(dir.path()).filePath("trip.db")));
    for (auto _ : state)
        runVoidTask(awaitInTurn(db, kTrips));
    state.counters["us_per_request"] = benchmark::Counter(
        double(state.iterations()) * kTrips, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    runVoidTask(db.close());
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
