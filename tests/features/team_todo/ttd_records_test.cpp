#include "core/utils/tv_json.h"
#include "features/abo/models/record_fields.h"
#include "features/team_todo/models/ttd_team.h"
#include "features/team_todo/models/ttd_time.h"
#include "features/team_todo/models/ttd_todo.h"
#include "features/team_todo/team_todo_api.h"
#include "features/team_todo/team_todo_controller.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace {

using json = nlohmann::ordered_json;

// A fixed time zone for the length of a test.
struct TimeZoneScope {
    // Read before the constructor body changes the variable. qgetenv gives a null array when TZ is
    // not set, as opposed to an empty one, and the destructor relies on that difference.
    QByteArray saved = qgetenv("TZ");
    explicit TimeZoneScope(const char* zone)
    {
        qputenv("TZ", zone);
        // The C library keeps its own idea of the zone, so it has to be told to read TZ again,
        // here and after the old value is put back.
        tzset();
    }
    ~TimeZoneScope()
    {
        // A variable that was not set must be removed again. Setting it to an empty text would
        // commonly mean UTC, not the system's own zone.
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        tzset();
    }
};

TTDTodo todoWith(const QString& content)
{
    TTDTodo todo;
    todo.content = content;
    return todo;
}

} // namespace

// The fallbacks differ by field: ids, flags and times fall back to 0, while read and state fall
// back to -1, since 0 is a real value for those two.
TEST(TtdRecords, EmptyMapsGiveTheFallbacks)
{
    const TTDTeam team = TTDTeam::fromJson(json::object());
    EXPECT_EQ(team.teamId, 0);
    EXPECT_TRUE(team.teamName.isEmpty() && team.shareUser.isEmpty() && team.shareGroup.isEmpty());
    EXPECT_EQ(team.flag, 0);
    EXPECT_EQ(team.read, -1);
    EXPECT_EQ(team.state, -1);
    EXPECT_EQ(team.createTime + team.editTime + team.refreshTime, 0);
    const TTDTodo todo = TTDTodo::fromJson(json::object());
    EXPECT_EQ(todo.todoId, 0);
    EXPECT_EQ(todo.read, -1);
    EXPECT_EQ(todo.state, -1);
    EXPECT_FALSE(todo.checked);
    EXPECT_TRUE(todo.content.isEmpty());
    EXPECT_EQ(TTDTodo::fromJson(json::array()), todo) << "a value that is no map reads as the empty map";
}

TEST(TtdRecords, NumbersReadLeniently)
{
    struct Case {
        json value;
        qint64 teamId; // fallback 0
        qint64 read;   // fallback -1
    };
    // A text must be a whole number once trimmed, so " 42 " gives 42 but "4.5" gives the fallback,
    // while the JSON number 4.9 is cut to 4. Since the fallbacks differ, a value that cannot be
    // read gives 0 for the id and -1 for the other two.
    const std::vector<Case> cases{
        {" 42 ", 42, 42}, {"4.5", 0, -1}, {"abc", 0, -1}, {4.9, 4, 4}, {true, 1, 1}, {nullptr, 0, -1}, {"", 0, -1},
    };
    for (const Case& c : cases) {
        const TTDTeam team = TTDTeam::fromJson(json{{"team_id", c.value}, {"read", c.value}, {"state", c.value}});
        EXPECT_EQ(team.teamId, c.teamId) << c.value.dump();
        EXPECT_EQ(team.read, c.read) << c.value.dump();
        EXPECT_EQ(team.state, c.read) << c.value.dump();
    }
}

// Unlike numbers, texts are not converted: null reads as empty, but a number or a list throws. The
// checked flag is stricter still in its own way, as only a JSON true sets it and anything else
// quietly reads as false.
TEST(TtdRecords, TextsAreStrictAndCheckedOnlyForTheFlag)
{
    EXPECT_THROW(TTDTodo::fromJson(json{{"content", 5}}), abo_fields::FieldTypeError);
    EXPECT_THROW(TTDTeam::fromJson(json{{"team_name", json::array()}}), abo_fields::FieldTypeError);
    EXPECT_EQ(TTDTodo::fromJson(json{{"content", nullptr}}).content, "");
    EXPECT_TRUE(TTDTodo::fromJson(json{{"checked", true}}).checked);
    EXPECT_FALSE(TTDTodo::fromJson(json{{"checked", "true"}}).checked);
    EXPECT_FALSE(TTDTodo::fromJson(json{{"checked", 1}}).checked);
    // Through TvJson every value is a text, so a todo read from it is never checked.
    TTDTodo checked;
    checked.checked = true;
    EXPECT_FALSE(TTDTodo::fromJson(TvJson::decode(TvJson::encode(checked.toJson()))).checked);
}

TEST(TtdRecords, RecordsSurviveTheCacheRoundTrip)
{
    TTDTeam team;
    team.id = 3;
    team.teamId = 7;
    team.teamName = QStringLiteral("Home\n家");
    team.username = "u1";
    team.createUser = "u1";
    team.shareUser = "u1,u2";
    team.shareGroup = "group1";
    team.editUser = "u2";
    team.flag = 21;
    team.read = 1;
    team.state = 0;
    team.token = 1'700'000'000'000;
    team.createTime = 1;
    team.editTime = 2;
    team.refreshTime = 3;
    const json teamJson = team.toJson();
    EXPECT_EQ(teamJson.size(), 15u);
    EXPECT_EQ(teamJson.begin().key(), "id");
    // Goes through real text with dump and parse, so the line feed and the Chinese character in
    // the name have to survive escaping and encoding as well.
    EXPECT_EQ(TTDTeam::fromJson(json::parse(teamJson.dump())), team);

    TTDTodo todo;
    todo.todoId = 31;
    todo.teamId = 7;
    todo.content = QStringLiteral("a\nb");
    todo.contentBack = "x";
    todo.openUser = "u2,u1";
    todo.checked = true;
    todo.read = 0;
    todo.state = 1;
    todo.refreshTime = 9;
    const json todoJson = todo.toJson();
    EXPECT_EQ(todoJson.size(), 17u);
    EXPECT_TRUE(todoJson["checked"].is_boolean());
    EXPECT_EQ(TTDTodo::fromJson(json::parse(todoJson.dump())), todo);
}

TEST(TtdRecords, CopiesFirstLineAndSharing)
{
    // The leading tab and the carriage return before the line feed must both be gone from the
    // first line.
    TTDTodo todo = todoWith(QStringLiteral("\tBuy milk\r\nand bread"));
    EXPECT_EQ(todo.firstLine(), "Buy milk");
    EXPECT_EQ(todoWith("").firstLine(), "");
    EXPECT_EQ(todoWith("one line").firstLine(), "one line");
    const TTDTodo copy = todo.copyWith({.read = 1, .state = 3});
    EXPECT_EQ(copy.read, 1);
    EXPECT_EQ(copy.state, 3);
    EXPECT_EQ(copy.content, todo.content);

    // A team counts as shared once it has a group or a comma in its user list. A single name is
    // the owner alone, while "u1," already counts although nobody follows the comma.
    const std::vector<std::tuple<QString, QString, bool>> shares{
        {"u1", "", false}, {"u1,u2", "", true}, {"u1,", "", true}, {"u1", "group1", true}, {"", "", false}};
    for (const auto& [users, groups, shared] : shares) {
        TTDTeam team;
        team.shareUser = users;
        team.shareGroup = groups;
        EXPECT_EQ(team.isShared(), shared) << users.toStdString() << "|" << groups.toStdString();
    }
}

TEST(TtdRecords, TimesInUtcPlusEight)
{
    const TimeZoneScope zone("Asia/Shanghai");
    // The first real time is 22:13:20 in UTC on 14 November, so eight hours more also move the
    // date to the 15th. The largest time allowed is 100 million days, 8'640'000'000'000'000 ms;
    // the case here is one past it and gives an empty text, as zero and negative times do.
    const std::vector<std::pair<qint64, QString>> cases{
        {0, ""},
        {-5, ""},
        {1'700'000'000'000, "2023/11/15 06:13:20"},
        {1'704'067'205'000, "2024/01/01 08:00:05"},
        {8'640'000'000'000'001, ""}, // beyond the calendar's range
        {std::numeric_limits<qint64>::max(), ""},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(formatTtdTime(ms), text) << ms;
    EXPECT_EQ(formatTtdTime(253'402'300'800'000), "10000/01/01 08:00:00") << "a fifth digit of the year";
}

TEST(TtdRecords, TheCallEachRecordIsSentAs)
{
    struct Case {
        const char* what;
        json record;
        const char* type;
    };
    const std::vector<Case> cases{
        {"new team", {{"team_name", "a"}, {"team_id", 0}, {"flag", 1}, {"state", 0}}, "AddTeam"},
        {"renamed team", {{"team_name", "a"}, {"team_id", 5}, {"flag", 2}, {"state", 0}}, "EditTeam"},
        {"shared users", {{"team_name", "a"}, {"team_id", 5}, {"flag", 21}, {"state", 3}}, "EditTeam"},
        {"shared rooms", {{"team_name", "a"}, {"team_id", 0}, {"flag", 22}}, "EditTeam"},
        {"deleted team", {{"team_name", "a"}, {"team_id", 5}, {"flag", 3}, {"state", 3}}, "DelTeam"},
        {"team with state 1", {{"team_name", "a"}, {"team_id", 5}, {"state", 1}}, "EditTeam"},
        {"known team, no flag", {{"team_name", "a"}, {"team_id", 5}}, "EditTeam"},
        {"new todo", {{"todo_id", 0}, {"flag", 1}, {"state", 0}}, "AddTodo"},
        {"edited todo", {{"todo_id", 9}, {"flag", 2}, {"state", 0}}, "EditTodo"},
        {"edited done todo", {{"todo_id", 9}, {"flag", 2}, {"state", 1}}, "FinishTodo"},
        {"edited deleted todo", {{"todo_id", 9}, {"flag", 2}, {"state", 3}}, "DelTodo"},
        {"finished todo", {{"todo_id", 9}, {"flag", 0}, {"state", 1}}, "FinishTodo"},
        {"deleted todo", {{"todo_id", 9}, {"flag", 3}, {"state", 3}}, "DelTodo"},
        {"todo, flag as text", {{"todo_id", "9"}, {"flag", "22"}, {"state", "3"}}, "EditTodo"},
        {"empty map", json::object(), "AddTodo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeamTodoApi::typeFor(c.record), QLatin1String(c.type)) << c.what;
}

TEST(TtdRecords, AnswersMergeIntoTheRecordSent)
{
    TTDTodo sent;
    sent.todoId = 0;
    sent.content = "c";
    sent.flag = 1;
    sent.createTime = 10;
    sent.editTime = 11;
    struct TodoCase {
        json answer;
        qint64 todoId, createTime, editTime;
    };
    // A value that cannot be used leaves the sent one in place: an empty create_time keeps 10, and
    // the text "3.5" keeps the id 0. A true is refused as a time here and keeps 11, although the
    // records themselves read true as 1.
    const std::vector<TodoCase> todoCases{
        {{{"todo_id", "31"}, {"create_time", ""}}, 31, 10, 11},
        {{{"todo_id", 32.7}, {"create_time", nullptr}, {"edit_time", "12"}}, 32, 10, 12},
        {{{"todo_id", "3.5"}, {"edit_time", true}}, 0, 10, 11},
        {{{"result", false}}, 0, 10, 11},
        {json::object(), 0, 10, 11},
    };
    for (const TodoCase& c : todoCases) {
        const TTDTodo merged = TeamTodoApi::applyTodoResp(sent, c.answer);
        EXPECT_EQ(merged.todoId, c.todoId) << c.answer.dump();
        EXPECT_EQ(merged.createTime, c.createTime) << c.answer.dump();
        EXPECT_EQ(merged.editTime, c.editTime) << c.answer.dump();
        // The flag is reset whatever the answer holds, even for an empty one or one with result
        // false.
        EXPECT_EQ(merged.flag, 0);
        EXPECT_EQ(merged.content, "c");
    }

    TTDTeam team;
    team.teamId = 5;
    team.teamName = "old";
    team.flag = 2;
    struct TeamCase {
        json answer;
        qint64 teamId;
        QString name;
    };
    // The name follows other rules than the id. An empty name is taken over, null keeps "old", and
    // the number 12 becomes the text "12", whereas an empty id keeps 5.
    const std::vector<TeamCase> teamCases{
        {{{"team_id", "7"}, {"team_name", ""}}, 7, ""},
        {{{"team_name", nullptr}}, 5, "old"},
        {{{"team_name", 12}}, 5, "12"},
        {{{"team_id", ""}, {"team_name", "new"}}, 5, "new"},
    };
    for (const TeamCase& c : teamCases) {
        const TTDTeam merged = TeamTodoApi::applyTeamResp(team, c.answer);
        EXPECT_EQ(merged.teamId, c.teamId) << c.answer.dump();
        EXPECT_EQ(merged.teamName, c.name) << c.answer.dump();
        EXPECT_EQ(merged.flag, 0);
    }
}

TEST(TtdRecords, TodoAndTeamOrders)
{
    QList<TTDTodo> todos;
    for (const char* c : {"banana", " Apple", "10 eggs", "中文", "", "2 pans"})
        todos << todoWith(QString::fromUtf8(c));
    const QList<TTDTodo> before = todos;
    QStringList sorted;
    for (const TTDTodo& t : TeamTodoController::sortTodos(todos))
        sorted << t.content;
    // Digits come first and compare as text, so "10 eggs" precedes "2 pans". The space before
    // "Apple" does not pull it ahead of them, and the empty and the Chinese content come after the
    // Latin letters.
    EXPECT_EQ(sorted, (QStringList{"10 eggs", "2 pans", " Apple", "banana", "", QStringLiteral("中文")}));
    EXPECT_EQ(todos, before) << "the input stays as it was";

    QList<TTDTeam> teams;
    for (const char* name : {"b", "B", "a"}) {
        TTDTeam t;
        t.teamName = QString::fromLatin1(name);
        teams << t;
    }
    // Sorts the list in place, unlike sortTodos, which returns a new one. Case counts here: "B"
    // comes before "a", as capitals have the lower character codes.
    TeamTodoController::sortTeams(teams);
    QStringList names;
    for (const TTDTeam& t : teams)
        names << t.teamName;
    EXPECT_EQ(names, (QStringList{"B", "a", "b"}));
}
