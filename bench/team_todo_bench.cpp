// Speed of the team todo lists: one push applied to a large team (copy and sort), and a large team's todo list
// restored from the cache when its todos are loaded.
#include "core/storage/app_prefs.h"
#include "core/utils/tv_json.h"
#include "features/chat/avatar_service.h"
#include "features/team_todo/team_todo_controller.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"

#include "support/bench_account.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kTeam = 5;
constexpr int kTodos = 2000;

// A controller of its own, on an XMPP client that never connects.
struct BenchController {
    std::unique_ptr<XmppService> xmpp = XmppServiceFactory::create();
    AvatarService avatars;
    std::unique_ptr<TeamTodoController> controller;

    BenchController()
    {
        TeamTodoControllerDeps deps;
        deps.service = xmpp.get();
        deps.avatars = &avatars;
        controller = std::make_unique<TeamTodoController>(deps);
    }
};

QString cachedTodos()
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (int i = 0; i < kTodos; ++i) {
        TTDTodo todo;
        todo.todoId = i + 1;
        todo.teamId = kTeam;
        todo.content = QStringLiteral("todo %1 of the week").arg((i * 7919) % kTodos);
        todo.read = 1;
        todo.state = 0;
        array.push_back(todo.toJson());
    }
    return QString::fromStdString(array.dump());
}

// The server is a loopback address nobody listens on, so every fetch fails at once and the cache is what shows.
struct TeamTodoBench {
    BenchAccount account;
    TeamTodoBench()
    {
        QCoro::waitFor(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), QStringLiteral("127.0.0.9")));
        QCoro::waitFor(AppPrefs::setCachedJson(QStringLiteral("team_todo_todos_5"), cachedTodos()));
    }
};

void BM_TodoPushOnALargeTeam(benchmark::State& state)
{
    TeamTodoBench bench;
    BenchController c;
    QCoro::waitFor(c.controller->loadTodos(kTeam));
    if (c.controller->todosOf(kTeam).size() != kTodos) {
        state.SkipWithError("the cache did not restore");
        return;
    }
    qint64 round = 0;
    for (auto _ : state) {
        const QString jsonStr = TvJson::encode(nlohmann::ordered_json{
            {"ActionType", "EditTodo"},
            {"Sender", "bench"},
            {"team_id", "5"},
            {"todo_id", std::to_string(1 + (round * 37) % kTodos)},
            {"content", QStringLiteral("edited %1").arg(round).toStdString()},
        });
        ++round;
        c.controller->handleTodoPush(jsonStr);
    }
}
BENCHMARK(BM_TodoPushOnALargeTeam)->Unit(benchmark::kMillisecond);

void BM_LoadTodosRestoresALargeTeamFromTheCache(benchmark::State& state)
{
    TeamTodoBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<BenchController>();
        state.ResumeTiming();
        // The restore happens before the load first waits for the server.
        QCoro::Task<> load = c->controller->loadTodos(kTeam);
        state.PauseTiming();
        if (c->controller->todosOf(kTeam).size() != kTodos)
            state.SkipWithError("the cache did not restore");
        QCoro::waitFor(std::move(load));
        c.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadTodosRestoresALargeTeamFromTheCache)->Unit(benchmark::kMillisecond);

} // namespace
