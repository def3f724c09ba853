#include "core/utils/tv_json.h"
#include "features/team_todo/models/ttd_time.h"
#include "features/team_todo/team_list_model.h"
#include "features/team_todo/todo_list_model.h"

#include "team_todo_fixture.h"

namespace {

using TeamTodoListModelsTest = TeamTodoFixture;

QVariant roleOf(const QAbstractListModel& model, int row, const char* name)
{
    // Roles are found by name, as a view would do it. An unknown name gives role 0 and not an
    // error, so a misspelt one reads the display role.
    const QHash<int, QByteArray> roles = model.roleNames();
    return model.data(model.index(row), roles.key(name));
}

} // namespace

TEST_F(TeamTodoListModelsTest, RowsFollowTheControllerWithTextsReadyToDraw)
{
    const qint64 team = model.addTeam("Home", "me", "me,bob");
    model.addTodo(team, "milk\nfull fat", "me");
    loadTeams();
    // Loaded with the read mark, so both rows start as read and the push below can turn them
    // unread.
    loadTodos(team, true);

    TeamListModel teams;
    teams.setController(controller.get());
    TodoListModel todos;
    todos.setController(controller.get());
    todos.setTeamId(team);
    ASSERT_EQ(teams.count(), 1);
    EXPECT_EQ(roleOf(teams, 0, "teamName"), "Home");
    EXPECT_EQ(roleOf(teams, 0, "shared"), true);
    EXPECT_EQ(roleOf(teams, 0, "notRead"), false);
    EXPECT_EQ(roleOf(teams, 0, "editTimeText"), formatTtdTime(model.teams()[0].editTime));
    ASSERT_EQ(todos.count(), 1);
    EXPECT_EQ(roleOf(todos, 0, "firstLine"), "milk");
    EXPECT_EQ(roleOf(todos, 0, "content"), "milk\nfull fat");
    EXPECT_EQ(roleOf(todos, 0, "unread"), false);

    // Another member's edit arrives by push: the rows follow at once.
    const nlohmann::ordered_json push{
        {"ActionType", "EditTodo"},        {"Sender", "bob"},
        {"team_id", std::to_string(team)}, {"todo_id", std::to_string(controller->todosOf(team)[0].todoId)},
        {"content", "oat milk"},           {"state", "1"}};
    xmpp.push("TTD_Todo", TvJson::encode(push));
    EXPECT_EQ(roleOf(todos, 0, "firstLine"), "oat milk");
    EXPECT_EQ(roleOf(todos, 0, "done"), true);
    EXPECT_EQ(roleOf(todos, 0, "unread"), true);
    EXPECT_EQ(roleOf(teams, 0, "notRead"), true);

    // An id no team has: the rows empty at once and nothing is left from the former team.
    todos.setTeamId(team + 1000);
    EXPECT_EQ(todos.count(), 0);
    controller.reset();
    EXPECT_EQ(teams.rowCount(), 1) << "rows stay until the next change";
    EXPECT_FALSE(roleOf(teams, 0, "teamName").isValid()) << "but read nothing of a controller that is gone";
}
