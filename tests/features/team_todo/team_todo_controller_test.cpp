#include "core/network/api_exception.h"
#include "core/utils/async.h"
#include "features/login/account_logout.h"

#include "team_todo_fixture.h"

namespace {

using json = nlohmann::ordered_json;

using TeamTodoControllerTest = TeamTodoFixture;

// The ids count up from 1 in the order given and nothing is sorted: {"b", "B", "a"} becomes teams
// 1, 2 and 3 in that order, so a sorted list can only come from the controller.
QString teamsJson(const QStringList& names)
{
    json out = json::array();
    qint64 id = 1;
    for (const QString& name : names) {
        TTDTeam team;
        team.teamId = id++;
        team.teamName = name;
        out.push_back(team.toJson());
    }
    return QString::fromStdString(out.dump());
}

// A counter of the controller's notifications.
struct Changes {
    int count = 0;
    QMetaObject::Connection link;
    explicit Changes(TeamTodoController* c)
    {
        // The lambda holds this, so a counter must stay where it was built. A copy would count
        // nothing, and its destructor would cut the original's link.
        link = QObject::connect(c, &TeamTodoController::changed, [this] { ++count; });
    }
    ~Changes() { QObject::disconnect(link); }
};

} // namespace

TEST_F(TeamTodoControllerTest, AFirstLoadOfflineWithoutCacheTellsTheError)
{
    model.setUnavailable(true);
    // The task runs up to its first wait as soon as it is called, so the flags of a running load
    // can be read before runVoidTask drives it to the end.
    QCoro::Task<> load = controller->loadTeams();
    EXPECT_TRUE(controller->loading());
    ASSERT_TRUE(runVoidTask(std::move(load)));
    EXPECT_FALSE(controller->loading());
    ASSERT_TRUE(controller->error().has_value());
    EXPECT_FALSE(controller->error()->isEmpty());
    EXPECT_EQ(controller->errorText(), *controller->error());
    EXPECT_TRUE(controller->teams().isEmpty());
    // With no cached teams to fall back on, the failure shows as an error and not as cached data.
    EXPECT_FALSE(controller->usingCache());
}

TEST_F(TeamTodoControllerTest, OfflineTheCachedTeamsShowAtOnceSortedByName)
{
    cache("team_todo_teams", teamsJson({"b", "B", "a"}));
    model.setUnavailable(true);
    QCoro::Task<> load = controller->loadTeams();
    // The order goes by character code, so upper case comes first: B (66), a (97), b (98). A sort
    // that ignored case would put "a" first.
    EXPECT_EQ(teamNames(), (QStringList{"B", "a", "b"}));
    // The fetch is still under way, but with cached rows on show the list does not count as
    // loading. usingCache also stays false until that fetch has failed.
    EXPECT_FALSE(controller->loading());
    EXPECT_FALSE(controller->usingCache());
    ASSERT_TRUE(runVoidTask(std::move(load)));
    EXPECT_TRUE(controller->usingCache());
    EXPECT_FALSE(controller->error().has_value());

    // Back online, the fetch replaces them and rewrites the cache in display order.
    model.setUnavailable(false);
    // Added in the order Work, Home, so both the shown list and the rewritten cache prove that the
    // answer was sorted.
    model.addTeam("Work", "me");
    model.addTeam("Home", "other", "other,me");
    loadTeams();
    EXPECT_EQ(teamNames(), (QStringList{"Home", "Work"}));
    EXPECT_FALSE(controller->usingCache());
    const json cached = json::parse(AppPrefs::getCachedJson("team_todo_teams")->toStdString());
    ASSERT_EQ(cached.size(), 2u);
    EXPECT_EQ(cached[0]["team_name"], "Home");
    // Home was added for "other", yet its cached record names the signed-in member as username.
    EXPECT_EQ(cached[0]["username"], "me");

    // A failed fetch keeps what is shown.
    model.setUnavailable(true);
    loadTeams();
    EXPECT_EQ(teamNames(), (QStringList{"Home", "Work"}));
    EXPECT_TRUE(controller->usingCache());
}

TEST_F(TeamTodoControllerTest, AnEmptyAnswerEmptiesTheTeamsAndTheCache)
{
    cache("team_todo_teams", teamsJson({"old"}));
    loadTeams();
    EXPECT_TRUE(controller->teams().isEmpty());
    EXPECT_FALSE(controller->error().has_value());
    // An empty answer is a result, not a failure. If the cache kept "old", that team would come
    // back at the next offline start.
    EXPECT_EQ(AppPrefs::getCachedJson("team_todo_teams"), QString("[]"));
    model.setTeamsAsTvJson(true);
    model.addTeam("tv", "me");
    loadTeams();
    EXPECT_EQ(teamNames(), QStringList{"tv"});
}

TEST_F(TeamTodoControllerTest, BadCachesAreNoCache)
{
    model.setUnavailable(true);
    // The entries break at different depths: text that is no JSON, an object where an array
    // belongs, an array without records, elements that are no objects, and fields of the wrong
    // type. The last one opens 100000 brackets, which would exhaust the stack of a reader that
    // recurses.
    const QStringList entries{"not json",
                              R"({"team_name":"x"})",
                              "[]",
                              "[1, \"x\"]",
                              R"([{"team_name":5}])",
                              R"([{"content":5}])",
                              R"([{"team_name":5}])",
                              "",
                              QString(QStringLiteral("[")).repeated(100000)};
    for (const QString& entry : entries) {
        cache("team_todo_teams", entry);
        cache("team_todo_todos_5", entry);
        loadTeams();
        loadTodos(5);
        // A field of the other record's kind is no fault.
        const bool teamReadable = entry == R"([{"content":5}])";
        const bool todoReadable = entry == R"([{"team_name":5}])";
        // Cut to 40 characters so that a failure does not print the 100000 brackets.
        const std::string what = entry.left(40).toStdString();
        EXPECT_EQ(controller->teams().size(), teamReadable ? 1 : 0) << what;
        EXPECT_EQ(controller->error().has_value(), !teamReadable) << what;
        EXPECT_EQ(controller->todosOf(5).size(), todoReadable ? 1 : 0) << what;
        EXPECT_EQ(controller->todosErrorOf(5).has_value(), !todoReadable) << what;
        EXPECT_EQ(controller->todosUsingCacheOf(5), todoReadable) << what;
        // A list read from the cache counts as fetched although the server never answered. A list
        // that only an add created does not.
        EXPECT_EQ(controller->hasFetchedTodos(5), todoReadable) << what;
        // Without a fresh controller, a list read from one entry would still be held when the next
        // one is tried.
        renewController();
    }
}

TEST_F(TeamTodoControllerTest, TodosLoadFromCacheThenServerAndMarkRead)
{
    const qint64 team = model.addTeam("Home", "me");
    model.addTodo(team, "banana", "bob"); // not seen by "me": the server answers read 0
    model.addTodo(team, "10 eggs", "bob");
    TTDTodo cached;
    cached.todoId = 1;
    cached.teamId = team;
    cached.content = "cached";
    cache(QStringLiteral("team_todo_todos_%1").arg(team),
          QString::fromStdString(json::array({cached.toJson()}).dump()));

    // Forgets the earlier requests so that the count below covers this load alone.
    server.clearRequests();
    QCoro::Task<> load = controller->loadTodos(team, true);
    EXPECT_EQ(contents(team), QStringList{"cached"});
    EXPECT_TRUE(controller->todosUsingCacheOf(team));
    EXPECT_FALSE(controller->todosLoadingOf(team));
    // A second trigger while the fetch runs does nothing.
    ASSERT_TRUE(runVoidTask(controller->loadTodos(team)));
    ASSERT_TRUE(runVoidTask(std::move(load)));
    // One request for both calls: the second returned early, and marking as read sent nothing of
    // its own to the server.
    EXPECT_EQ(server.requests().size(), 1);
    // The server sends banana first; the display sorts by content, where the digit 1 comes before
    // the letter b.
    EXPECT_EQ(contents(team), (QStringList{"10 eggs", "banana"}));
    EXPECT_FALSE(controller->todosUsingCacheOf(team));
    EXPECT_FALSE(controller->todoNotRead(team));
    EXPECT_TRUE(controller->hasFetchedTodos(team));
    const json written =
        json::parse(AppPrefs::getCachedJson(QStringLiteral("team_todo_todos_%1").arg(team))->toStdString());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["content"], "banana") << "the cache keeps the server's order";
    // The server sent read 0. The mark is set before the cache is written, so the item also shows
    // as read offline.
    EXPECT_EQ(written[0]["read"], 1);

    loadTodos(team);
    // Loading without the mark takes the server's read 0 as it is, so the earlier mark does not
    // survive a plain reload.
    EXPECT_TRUE(controller->todoNotRead(team));
    model.setUnavailable(true);
    loadTodos(team);
    EXPECT_EQ(contents(team), (QStringList{"10 eggs", "banana"}));
    EXPECT_TRUE(controller->todosUsingCacheOf(team));
    EXPECT_FALSE(controller->todosErrorOf(team).has_value());
}

TEST_F(TeamTodoControllerTest, TeamOperationsChangeTheListAfterTheServer)
{
    // No pushes here, so every change to the list comes from the operation's own answer.
    model.push = nullptr;
    model.addTeam("a", "me");
    loadTeams();
    const TTDTeam added = *runTask(controller->addTeam("zzz"));
    // An add puts the team in front without sorting; by name "zzz" would stand after "a".
    EXPECT_EQ(teamNames(), (QStringList{"zzz", "a"})) << "the new team stands first";
    EXPECT_GT(added.teamId, 0);
    EXPECT_EQ(added.flag, 0);

    ASSERT_TRUE(runVoidTask(controller->renameTeam(added, "renamed")));
    EXPECT_EQ(teamNames(), (QStringList{"renamed", "a"}));
    // The team is read from the list again for this call, so it carries the new name and not the
    // one in the older copy.
    ASSERT_TRUE(runVoidTask(controller->shareTeamUsers(controller->teams()[0], "me,bob")));
    EXPECT_TRUE(controller->teams()[0].isShared());
    ASSERT_TRUE(runVoidTask(controller->shareTeamGroups(controller->teams()[0], "group1")));
    EXPECT_EQ(controller->teams()[0].shareGroup, "group1");
    EXPECT_EQ(controller->teams()[0].shareUser, "me,bob");

    ASSERT_TRUE(runTask(controller->addTodo(added.teamId, "x")));
    ASSERT_TRUE(runVoidTask(controller->deleteTeam(controller->teams()[0])));
    EXPECT_EQ(controller->teams()[0].state, 3);
    EXPECT_TRUE(controller->hasLoadedTodos(added.teamId)) << "a deleted team keeps its list";
    ASSERT_TRUE(runVoidTask(controller->clearTeam(controller->teams()[0])));
    EXPECT_EQ(teamNames(), QStringList{"a"});
    EXPECT_FALSE(controller->hasLoadedTodos(added.teamId));
    // Asks only that the read mark was posted at some point, not which operation sent it.
    EXPECT_TRUE(model.actions.contains(QStringLiteral("SetTeamReaded:%1").arg(added.teamId)));
}

TEST_F(TeamTodoControllerTest, TodoOperationsChangeTheListAfterTheServer)
{
    model.push = nullptr;
    const qint64 team = model.addTeam("Home", "me");
    const qint64 milk = model.addTodo(team, "milk", "me");
    loadTodos(team);

    const TTDTodo eggs = *runTask(controller->addTodo(team, "2 eggs"));
    EXPECT_EQ(contents(team), (QStringList{"2 eggs", "milk"}));

    ASSERT_TRUE(runVoidTask(controller->editTodo(team, eggs, "eggs")));
    EXPECT_EQ(contents(team), (QStringList{"eggs", "milk"}));
    ASSERT_TRUE(runVoidTask(controller->finishTodo(team, *todoWithId(team, eggs.todoId))));
    EXPECT_EQ(todoWithId(team, eggs.todoId)->state, 1);
    ASSERT_TRUE(runVoidTask(controller->openTodo(team, *todoWithId(team, milk))));
    EXPECT_EQ(todoWithId(team, milk)->read, 1);
    ASSERT_TRUE(runVoidTask(controller->deleteTodo(team, *todoWithId(team, milk))));
    EXPECT_EQ(todoWithId(team, milk)->state, 3) << "a deleted todo stays listed";
    ASSERT_TRUE(runVoidTask(controller->clearTodo(team, *todoWithId(team, milk))));
    EXPECT_EQ(contents(team), QStringList{"eggs"});
    ASSERT_TRUE(runVoidTask(controller->openTeam(team)));
    EXPECT_FALSE(controller->todoNotRead(team));
    Changes changes(controller.get());
    ASSERT_TRUE(runVoidTask(controller->closeTodo(*todoWithId(team, eggs.todoId))));
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(model.actions,
              (QStringList{QStringLiteral("OpenTodo:%1").arg(milk), QStringLiteral("SetTodoReaded:%1").arg(milk),
                           QStringLiteral("OpenTeam:%1").arg(team), QStringLiteral("CloseTodo:%1").arg(eggs.todoId)}));
}

TEST_F(TeamTodoControllerTest, AFailedOrRefusedOperationChangesNothing)
{
    model.push = nullptr;
    const qint64 team = model.addTeam("Home", "me");
    model.addTodo(team, "milk", "me");
    loadTeams();
    loadTodos(team);
    // Copies taken before the first failure; every operation below is compared with them.
    const QList<TTDTeam> teams = controller->teams();
    const QList<TTDTodo> todos = controller->todosOf(team);
    const TTDTeam home = teams[0];
    const TTDTodo milk = todos[0];

    using Op = std::function<QCoro::Task<>()>;
    // addTeam and addTodo return a record, so small coroutines drop it to fit the common type.
    // Such a coroutine reads its captures from the lambda object, which must outlive the run; this
    // vector keeps it alive.
    const std::vector<std::pair<const char*, Op>> ops{
        {"addTeam", [&]() -> QCoro::Task<> { co_await controller->addTeam("new"); }},
        {"renameTeam", [&] { return controller->renameTeam(home, "x"); }},
        {"shareTeamUsers", [&] { return controller->shareTeamUsers(home, "me,bob"); }},
        {"shareTeamGroups", [&] { return controller->shareTeamGroups(home, "g"); }},
        {"deleteTeam", [&] { return controller->deleteTeam(home); }},
        {"clearTeam", [&] { return controller->clearTeam(home); }},
        {"openTeam", [&] { return controller->openTeam(team); }},
        {"addTodo", [&]() -> QCoro::Task<> { co_await controller->addTodo(team, "new"); }},
        {"editTodo", [&] { return controller->editTodo(team, milk, "x"); }},
        {"deleteTodo", [&] { return controller->deleteTodo(team, milk); }},
        {"finishTodo", [&] { return controller->finishTodo(team, milk); }},
        {"openTodo", [&] { return controller->openTodo(team, milk); }},
        {"clearTodo", [&] { return controller->clearTodo(team, milk); }},
    };
    // An unreachable server and two forms of refusal. The caller must get an ApiException from all
    // three, also where the server did answer.
    const std::vector<std::function<void()>> failures{
        [&] { model.setUnavailable(true); },
        [&] { model.setRefusePosts(StandinTeamTodoModel::Refuse::Flag); },
        [&] { model.setRefusePosts(StandinTeamTodoModel::Refuse::Text); },
    };
    for (const auto& fail : failures) {
        fail();
        for (const auto& [name, op] : ops) {
            // A new counter for each operation, so a stray signal is blamed on the right name. The
            // 13 operations run under 3 failures, 39 runs in all.
            Changes changes(controller.get());
            EXPECT_THROW(runVoidTask(op()), ApiException) << name;
            EXPECT_EQ(controller->teams(), teams) << name;
            EXPECT_EQ(controller->todosOf(team), todos) << name;
            EXPECT_EQ(changes.count, 0) << name;
        }
        // Both switches are put back whichever was set, so the next failure acts alone.
        model.setUnavailable(false);
        model.setRefusePosts(StandinTeamTodoModel::Refuse::No);
    }
}

TEST_F(TeamTodoControllerTest, AnOperationOnATeamWithoutAHeldListChangesNothing)
{
    model.push = nullptr;
    const qint64 team = model.addTeam("Home", "me");
    const qint64 milk = model.addTodo(team, "milk", "me");
    // Built by hand, because fetching it through loadTodos would create the held list this test
    // must do without.
    TTDTodo todo;
    todo.todoId = milk;
    todo.teamId = team;
    todo.content = "milk";
    todo.state = 0;
    Changes changes(controller.get());
    ASSERT_TRUE(runVoidTask(controller->openTeam(team)));
    ASSERT_TRUE(runVoidTask(controller->editTodo(team, todo, "x")));
    ASSERT_TRUE(runVoidTask(controller->openTodo(team, todo)));
    ASSERT_TRUE(runVoidTask(controller->finishTodo(team, todo)));
    ASSERT_TRUE(runVoidTask(controller->deleteTodo(team, todo)));
    ASSERT_TRUE(runVoidTask(controller->clearTodo(team, todo)));
    // The server accepted all six operations, yet with no list to change there is nothing to
    // signal.
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(controller->hasLoadedTodos(team));
    // An add makes the list; it is held but was never fetched, so the pages still load the team.
    ASSERT_TRUE(runTask(controller->addTodo(team, "new")));
    EXPECT_EQ(contents(team), QStringList{"new"});
    EXPECT_TRUE(controller->hasLoadedTodos(team));
    EXPECT_FALSE(controller->hasFetchedTodos(team));
}

TEST_F(TeamTodoControllerTest, TheOwnPushBeforeTheAnswerLeavesOneEntry)
{
    // The model pushes to "me" inside the request, so every change's push lands during the operation's wait.
    const qint64 team = model.addTeam("a", "me");
    loadTeams();
    loadTodos(team);
    const TTDTeam added = *runTask(controller->addTeam("zzz"));
    // The push has already added the team when the answer arrives, so the answer must find it by
    // id and not insert it again.
    EXPECT_EQ(teamNames(), (QStringList{"zzz", "a"}));
    ASSERT_TRUE(runTask(controller->addTodo(team, "milk")));
    ASSERT_TRUE(runTask(controller->addTodo(added.teamId, "eggs")));
    EXPECT_EQ(contents(team), QStringList{"milk"});
    EXPECT_EQ(contents(added.teamId), QStringList{"eggs"});
    ASSERT_TRUE(runVoidTask(controller->editTodo(team, controller->todosOf(team)[0], "oat milk")));
    EXPECT_EQ(contents(team), QStringList{"oat milk"});
    EXPECT_FALSE(controller->todoNotRead(team)) << "the own push's record has read 0; the member has seen it";
    ASSERT_TRUE(runVoidTask(controller->deleteTodo(team, controller->todosOf(team)[0])));
    ASSERT_EQ(controller->todosOf(team).size(), 1) << "deleted, listed until cleared, as the server keeps it";
    EXPECT_EQ(controller->todosOf(team)[0].state, 3);
    // This copy dates from the add. The id is enough to find the team, which stays in its place
    // with state 3.
    ASSERT_TRUE(runVoidTask(controller->deleteTeam(added)));
    EXPECT_EQ(teamNames(), (QStringList{"zzz", "a"}));
    EXPECT_EQ(controller->teams()[0].state, 3);
    // Notices may be queued, so the event loop has to turn first; otherwise the empty list would
    // prove nothing.
    settle();
    EXPECT_TRUE(notices.isEmpty()) << "the member's own changes tell nothing";
}

TEST_F(TeamTodoControllerTest, A50000CharacterTodoTravelsWhole)
{
    QString content;
    // Appends whole lines until the length is reached, then cuts to exactly 50,000 UTF-16 units.
    // Both Chinese characters take one unit each, so the cut cannot split a character.
    for (int i = 0; content.size() < 50'000; ++i)
        content += QStringLiteral("line %1 中文\n").arg(i);
    content.truncate(50'000);
    const qint64 team = model.addTeam("Home", "me");
    loadTodos(team);
    ASSERT_TRUE(runTask(controller->addTodo(team, content)));
    ASSERT_EQ(model.todosOf(team).size(), 1);
    EXPECT_EQ(model.todosOf(team)[0].content, content) << "sent whole";
    EXPECT_EQ(contents(team), QStringList{content}) << "the own push carried it back with its line feeds";

    loadTodos(team);
    EXPECT_EQ(contents(team), QStringList{content}) << "fetched";
    // Drops the list from memory, so offline the text can come only from the stored cache.
    renewController();
    model.setUnavailable(true);
    loadTodos(team);
    EXPECT_TRUE(controller->todosUsingCacheOf(team));
    EXPECT_EQ(contents(team), QStringList{content}) << "from the cache";
}

TEST_F(TeamTodoControllerTest, ALogOutDuringAFetchOrAnOperationDropsEverything)
{
    const qint64 team = model.addTeam("Home", "me");
    model.addTodo(team, "milk", "me");
    loadTeams();
    loadTodos(team);
    ASSERT_FALSE(controller->teams().isEmpty());

    std::shared_ptr<StartedTask> logout;
    // Starts the log-out while the server is handling a request, so the account goes away during
    // the controller's wait. The check keeps further requests from starting a second one.
    const auto logOutWhileAnswering = [&](const StandinRequest&) {
        if (!logout)
            logout = startTask(AccountLogout::instance().logout(LogoutReason::Member));
    };
    model.whileAnswering = logOutWhileAnswering;
    // The load must end without an exception although its account is gone; its late answer may not
    // fill the lists again.
    loadTeams();
    ASSERT_TRUE(logout);
    // The log-out runs on its own and may outlast the load, so it has to be awaited before the
    // lists are checked.
    ASSERT_TRUE(waitUntil([&] { return logout->done; }));
    EXPECT_TRUE(controller->teams().isEmpty());
    EXPECT_FALSE(controller->loading());
    EXPECT_FALSE(controller->hasLoadedTodos(team));

    // Signed in again, an operation whose answer meets a log-out ends without touching the lists.
    account.setAccount("me");
    // The hook is taken off so that this load completes and there is a held list to lose.
    model.whileAnswering = nullptr;
    loadTodos(team);
    // An empty pointer lets the hook start a log-out once more.
    logout.reset();
    model.whileAnswering = logOutWhileAnswering;
    // Unlike the load, an operation has a caller waiting for its result, so it ends with OwnerGone
    // and not with a server error.
    EXPECT_THROW(runTask(controller->addTodo(team, "late")), OwnerGone);
    ASSERT_TRUE(logout && waitUntil([&] { return logout->done; }));
    EXPECT_FALSE(controller->hasLoadedTodos(team));

    // A push with nobody signed in is ignored.
    model.whileAnswering = nullptr;
    // Sent straight through the XMPP double, past the fixture's check of the members, so that the
    // controller itself has to turn it away.
    xmpp.push("TTD_Todo", "{ActionType§:AddTodo§§Sender§:bob§§team_id§:5§§todo_id§:1§§content§:x}");
    EXPECT_FALSE(controller->hasLoadedTodos(5));
}
