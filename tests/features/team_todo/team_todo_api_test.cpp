#include "features/team_todo/team_todo_api.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/utils/tv_json.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

struct TeamTodoApiTest : ::testing::Test {
    AccountFixture account;
    FakeClock clock{1'700'000'000'000};
    StandinServer server;
    TeamTodoApi& api = TeamTodoApi::instance();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("u1"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }
    // The answer stays in force until the next one is set, so a test may set it once and make
    // several calls.
    void answer(const QByteArray& body) { server.onServlet("teamtodo", sequence({StandinReply::text(body)})); }
    // The space in the name shows how it is encoded in the address, and that the name comes from
    // the argument and not from the signed-in account.
    QList<TTDTeam> teams() { return *runTask(api.getAllTeams(QStringLiteral("u 1"))); }
    QList<TTDTodo> todos() { return *runTask(api.getTodosForTeamId(7)); }
    // Numbers come back from TV-JSON as text, which is why the tests compare a flag with "2" and
    // not with 2.
    json sentPayload() const { return TvJson::decode(server.lastRequest().formValue("jsonStr")); }
};

} // namespace

TEST_F(TeamTodoApiTest, TeamsComeFromTenParallelListsInJsonOrTvJson)
{
    // Within a value a single § parts the elements of a list, so 5§7 holds two ids, matched by
    // position with the two names.
    const QByteArray jsonAnswer = R"({"result":"true","team_ids":"5§7","team_names":"Home§Work"})";
    const QByteArray tvAnswer = "{result§:true§§team_ids§:5§7§§team_names§:Home§Work}";
    for (const QByteArray& body : {jsonAnswer, tvAnswer}) {
        answer(body);
        const QList<TTDTeam> got = teams();
        ASSERT_EQ(got.size(), 2) << body.toStdString();
        EXPECT_EQ(got[0].teamId, 5);
        EXPECT_EQ(got[0].teamName, "Home");
        EXPECT_EQ(got[1].teamId, 7);
        EXPECT_EQ(got[1].teamName, "Work");
        EXPECT_EQ(got[1].username, "u 1");
        // The lists missing from the answer leave their fields empty or 0 instead of failing the
        // call.
        EXPECT_EQ(got[1].createUser, "");
        EXPECT_EQ(got[1].state, 0);
        EXPECT_EQ(got[1].read, 0);
        EXPECT_EQ(got[1].editTime, 0);
    }
    const StandinRequest r = server.lastRequest();
    EXPECT_EQ(r.target, "/plugins/SkelbyPlugin/teamtodo?type=getAllTeams&username=u+1&team_ids=&last_times=");
}

TEST_F(TeamTodoApiTest, TeamAnswersWithoutResultOrIdsOrWithShortListsGiveWhatTheyCan)
{
    // The ids decide the number of teams, and only with a true result, given as a boolean or as
    // text. In the last case 8.5 is no valid id but still counts as a team, and "3" alone is a
    // list of one.
    const std::vector<std::pair<QByteArray, qsizetype>> cases{
        {R"({"result":false,"team_ids":"5§7"})", 0},
        {R"({"result":"false","team_ids":"5§7"})", 0},
        {R"({"team_ids":"5§7"})", 0},
        {R"({"result":true,"team_ids":""})", 0},
        {R"({"result":true})", 0},
        {R"([1,2])", 0},
        {"not any form", 0},
        {R"({"result":true,"team_ids":[5,"7",8.5],"team_names":["a"],"states":"3"})", 3},
    };
    for (const auto& [body, count] : cases) {
        answer(body);
        EXPECT_EQ(teams().size(), count) << body.toStdString();
    }
    // The last case's answer is still in force, so this call gives its three teams once more.
    const QList<TTDTeam> got = teams();
    EXPECT_EQ(got[0].teamName, "a");
    EXPECT_EQ(got[0].state, 3);
    EXPECT_EQ(got[1].teamId, 7);
    EXPECT_EQ(got[1].teamName, "") << "a names list shorter than the ids";
    EXPECT_EQ(got[1].state, 0);
    EXPECT_EQ(got[2].teamId, 0) << "an id that is not an integer";
}

TEST_F(TeamTodoApiTest, TodosMustBeJson)
{
    answer("[]");
    EXPECT_TRUE(todos().isEmpty());
    EXPECT_EQ(server.lastRequest().target,
              "/plugins/SkelbyPlugin/teamtodo?type=getTodosForTeamId&username=u1&team_id=7");
    answer(R"({"todo_id":1})");
    EXPECT_TRUE(todos().isEmpty());
    answer(R"([{"todo_id":"4","content":"a"}, 3, {"todo_id":5}])");
    const QList<TTDTodo> got = todos();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].todoId, 4);
    EXPECT_EQ(got[1].todoId, 0) << "an element that is no map reads as the empty map";
    answer("{todo_id§:4}");
    EXPECT_THROW(todos(), std::runtime_error);
    answer(R"([{"content":7}])");
    EXPECT_THROW(todos(), std::runtime_error);
    server.onServlet("teamtodo", sequence({StandinReply::withStatus(500)}));
    EXPECT_THROW(todos(), ApiException);
}

TEST_F(TeamTodoApiTest, AddTodoSendsTheSeventeenFieldsInOrder)
{
    answer(R"({"result":"true","todo_id":"31","create_time":""})");
    const TTDTodo added = *runTask(api.addTodo(7, QStringLiteral("Buy milk")));
    const StandinRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/plugins/SkelbyPlugin/teamtodo");
    EXPECT_EQ(r.formValue("type"), "AddTodo");
    // §: stands between key and value and §§ between fields. The token and both times are the
    // fixture's clock, and the ids are 0 because the server has yet to give one.
    EXPECT_EQ(r.formValue("jsonStr"),
              QStringLiteral("{id§:0§§todo_id§:0§§team_id§:7§§username§:u1§§create_user§:u1§§content§:Buy milk"
                             "§§content_back§:卐§§open_user§:卐§§edit_user§:u1§§flag§:1§§read§:0§§checked§:false"
                             "§§state§:0§§token§:1700000000000§§create_time§:1700000000000"
                             "§§edit_time§:1700000000000§§refresh_time§:0}"));
    EXPECT_EQ(added.todoId, 31);
    EXPECT_EQ(added.createTime, 1'700'000'000'000) << "the empty value keeps the time sent";
    // The flag went out as 1 but is 0 in the record handed back.
    EXPECT_EQ(added.flag, 0);
    EXPECT_EQ(added.read, 0);
}

TEST_F(TeamTodoApiTest, RecordPostsAndTheirFlags)
{
    TTDTeam team;
    team.teamId = 5;
    team.teamName = "Home";
    team.shareUser = "u1";
    team.state = 0;
    struct Case {
        const char* what;
        TeamTodoApi::TeamEdit edit;
        qint64 flag;
    };
    // Which fields of the edit are set decides the flag: a new name gives 2, rooms alone 22, and
    // rooms together with users 21.
    const std::vector<Case> cases{
        {"rename", {.newName = "New"}, 2},
        {"rooms", {.shareGroup = "group1"}, 22},
        {"users and rooms", {.shareGroup = "group1", .shareUser = "u1,u2"}, 21},
    };
    answer(R"({"result":"true"})");
    for (const Case& c : cases) {
        const TTDTeam sent = *runTask(api.editTeam(team, c.edit));
        EXPECT_EQ(server.lastRequest().formValue("type"), "EditTeam") << c.what;
        EXPECT_EQ(sentPayload()["flag"], std::to_string(c.flag)) << c.what;
        EXPECT_EQ(sentPayload()["edit_user"], "u1");
        EXPECT_EQ(sent.flag, 0);
    }
    // The last request is still that of the third case, the one that set both fields.
    EXPECT_EQ(sentPayload()["share_user"], "u1,u2");
    EXPECT_EQ(sentPayload()["share_group"], "group1");

    answer(R"({"result":true,"team_name":""})");
    // Differs from the empty create_time in an answer to addTodo, which leaves the sent value in
    // place.
    EXPECT_EQ(runTask(api.editTeam(team, {.newName = "X"}))->teamName, "") << "the answer's empty name wins";

    TTDTodo todo;
    todo.todoId = 9;
    todo.teamId = 5;
    todo.state = 1;
    answer(R"({"result":true})");
    // The state picks the request type: 1 sends FinishTodo and 3 sends DelTodo, although both
    // calls are edits.
    runTask(api.editTodo(todo, "changed"));
    EXPECT_EQ(server.lastRequest().formValue("type"), "FinishTodo") << "a done todo's edit goes as its state says";
    todo.state = 3;
    runTask(api.editTodo(todo, "changed"));
    EXPECT_EQ(server.lastRequest().formValue("type"), "DelTodo");
    todo.state = 0;
    runTask(api.finishTodo(todo));
    EXPECT_EQ(server.lastRequest().formValue("type"), "FinishTodo");
    EXPECT_EQ(sentPayload()["flag"], "0");
    runVoidTask(api.delTeam(team));
    EXPECT_EQ(server.lastRequest().formValue("type"), "DelTeam");
    // The team passed in has state 0, so the 3 is put in by delTeam itself.
    EXPECT_EQ(sentPayload()["state"], "3");

    runVoidTask(api.closeTodo(9));
    EXPECT_EQ(server.lastRequest().formValue("type"), "CloseTodo");
    // Only the user and the id are sent here, not the whole record as in an edit.
    EXPECT_EQ(server.lastRequest().formValue("jsonStr"), QStringLiteral("{username§:u1§§todo_id§:9}"));
    runVoidTask(api.openTeam(5));
    EXPECT_EQ(server.lastRequest().formValue("jsonStr"), QStringLiteral("{username§:u1§§team_id§:5}"));
}

TEST_F(TeamTodoApiTest, RefusalsAndUnsafeTextFail)
{
    for (const QByteArray& body : {QByteArray(R"({"result":false})"), QByteArray(R"({"result":"false"})")}) {
        answer(body);
        // Written out as a try block because the message is checked too; the ADD_FAILURE catches a
        // call that does not throw.
        try {
            runTask(api.addTeam("Home"));
            ADD_FAILURE() << body.toStdString();
        } catch (const ApiException& e) {
            EXPECT_EQ(e.message(), AppStrings::serverRefused());
        }
        EXPECT_THROW(runVoidTask(api.openTodo(3)), ApiException);
    }
    answer("");
    EXPECT_THROW(runTask(api.addTodo(7, "x")), ApiException) << "an empty answer";

    // Empties the record of requests, so that the check at the end sees only what the texts below
    // would have sent.
    server.clearRequests();
    // The first two hold the marks that part fields and keys in TV-JSON, and the third is a value
    // that the payload itself uses, so a reader could not tell such text from the format. Each
    // call has to refuse it before sending.
    for (const QString& text : {QStringLiteral("a§§b"), QStringLiteral("a§:b"), QStringLiteral("卐")}) {
        EXPECT_THROW(runTask(api.addTeam(text)), ApiException);
        EXPECT_THROW(runTask(api.addTodo(7, text)), ApiException);
        EXPECT_THROW(runTask(api.editTodo(TTDTodo(), text)), ApiException);
        EXPECT_THROW(runTask(api.editTeam(TTDTeam(), {.newName = text})), ApiException);
    }
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing unsafe leaves";
}
