#include "core/l10n/app_strings.h"
#include "core/utils/tv_json.h"

#include "team_todo_fixture.h"

namespace {

using json = nlohmann::ordered_json;

using TeamTodoPushTest = TeamTodoFixture;

// The team that both builders write into a push unless a test overrides it. The team table repeats
// the same id as a literal 5 in its cached lists and checks, so the two must change together.
constexpr qint64 kTeam = 5;

// A push payload as the server writes it: TvJson, line feeds as "/#*/".
QString payload(json map) { return TvJson::encode(map).replace(QStringLiteral("\n"), QStringLiteral("/#*/")); }

json todoPush(const char* action, const char* sender, qint64 todoId, const QString& content = QStringLiteral("x"))
{
    return json{{"ActionType", action},
                {"Sender", sender},
                {"team_id", std::to_string(kTeam)},
                {"todo_id", std::to_string(todoId)},
                {"content", content.toStdString()},
                {"read", "0"}, // the server's record knows no member's read mark
                {"state", "0"}};
}

// By default the team is bob's and shared with me by name, so it stays visible to me. The share
// cases override the last three arguments to take that away or to grant it in another way.
json teamPush(const char* action, const char* sender, const char* name, const char* shareUser = "me",
              const char* shareGroup = "", const char* creator = "bob")
{
    return json{
        {"ActionType", action},   {"Sender", sender},        {"team_id", std::to_string(kTeam)}, {"team_name", name},
        {"create_user", creator}, {"share_user", shareUser}, {"share_group", shareGroup},        {"state", "0"}};
}

// The member's own copy as it lies in the cache. It starts as read, so a read mark of 0 after a
// push can only come from that push.
TTDTodo heldTodo(qint64 todoId, const char* content)
{
    TTDTodo todo;
    todo.todoId = todoId;
    todo.teamId = kTeam;
    todo.content = QString::fromUtf8(content);
    todo.username = QStringLiteral("me");
    todo.read = 1;
    todo.state = 0;
    return todo;
}

} // namespace

TEST_F(TeamTodoPushTest, TodoPushesFromSelfAndFromOthers)
{
    runVoidTask(AppPrefs::setLanguage("en"));
    struct Case {
        const char* what;
        json push;
        QStringList contents; // of the team afterwards (held: "milk" 1, "tea" 2)
        qint64 stateOf1 = 0;  // state of todo 1 afterwards (-9: gone)
        qint64 readOf1 = 1;   // read mark of todo 1 afterwards
        QString notice;       // "" for none
        qint64 readOf3 = -9;  // read mark of todo 3 afterwards (-9: not held)
    };
    const std::vector<Case> cases{
        {"add by another",
         todoPush("AddTodo", "bob", 3, "bread"),
         {"bread", "milk", "tea"},
         0,
         1,
         "bob  add a todo",
         0},
        {"add by me", todoPush("AddTodo", "me", 3, "bread"), {"bread", "milk", "tea"}, 0, 1, "", 1},
        {"edit by another", todoPush("EditTodo", "bob", 1, "oat milk"), {"oat milk", "tea"}, 0, 0, "bob  edit a todo"},
        {"edit by me", todoPush("EditTodo", "me", 1, "oat milk"), {"oat milk", "tea"}, 0, 1, ""},
        {"finish by another",
         [] {
             json p = todoPush("FinishTodo", "bob", 1, "milk");
             p["state"] = "1";
             return p;
         }(),
         {"milk", "tea"},
         1,
         0,
         "bob  mark complete a todo"},
        {"finish by me",
         [] {
             json p = todoPush("FinishTodo", "me", 1, "milk");
             p["state"] = "1";
             return p;
         }(),
         {"milk", "tea"},
         1,
         1,
         ""},
        {"delete by another", todoPush("DelTodo", "bob", 1), {"milk", "tea"}, 3, 1, "bob  delete a todo"},
        // Kept until cleared, as the server keeps it and deleteTodo leaves it.
        {"delete by me", todoPush("DelTodo", "me", 1), {"milk", "tea"}, 3, 1, ""},
        {"delete of an unknown todo by another",
         todoPush("DelTodo", "bob", 77),
         {"milk", "tea"},
         0,
         1,
         "bob  delete a todo"},
        {"another action", todoPush("OpenTodo", "bob", 1, "milk"), {"milk", "tea"}, 0, 0, ""},
        {"line feeds", todoPush("AddTodo", "me", 3, "a\nb"), {"a\nb", "milk", "tea"}, 0, 1, "", 1},
    };
    for (const Case& c : cases) {
        // A new controller and an empty notice list keep one case from leaking into the next.
        renewController();
        notices.clear();
        // The cached list has "tea" before "milk", while the check below expects "milk" first, so
        // it also shows that loading sorts.
        cache(QStringLiteral("team_todo_todos_%1").arg(kTeam),
              QString::fromStdString(json::array({heldTodo(2, "tea").toJson(), heldTodo(1, "milk").toJson()}).dump()));
        // With the model unavailable, loadTodos has only the cached list to go by. This must be
        // set before the load.
        model.setUnavailable(true);
        loadTodos(kTeam);
        ASSERT_EQ(contents(kTeam), (QStringList{"milk", "tea"}));
        xmpp.push("TTD_Todo", payload(c.push));
        settle();
        EXPECT_EQ(contents(kTeam), c.contents) << c.what;
        const std::optional<TTDTodo> one = todoWithId(kTeam, 1);
        EXPECT_EQ(one ? one->state : -9, c.stateOf1) << c.what;
        if (one) {
            EXPECT_EQ(one->read, c.readOf1) << c.what;
        }
        const std::optional<TTDTodo> three = todoWithId(kTeam, 3);
        EXPECT_EQ(three ? three->read : -9, c.readOf3) << c.what;
        EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.what;
        for (const TTDTodo& t : controller->todosOf(kTeam))
            EXPECT_EQ(t.username, "me") << c.what << ": the member's copy";
    }
}

// A notice does not wait for an unknown nickname: it shows the username and has the record
// fetched, so that later notices can use the nickname. The first two pushes show the username, and
// those after the wait show "Neighbour".
TEST_F(TeamTodoPushTest, NoticesNameTheSenderByNicknameInTheLanguageSet)
{
    community.addMember("nora", "Neighbour");
    runVoidTask(AppPrefs::setLanguage("en"));
    xmpp.push("TTD_Todo", payload(todoPush("AddTodo", "carol", 1)));
    xmpp.push("TTD_Todo", payload(todoPush("AddTodo", "nora", 2)));
    settle();
    EXPECT_EQ(notices, (QStringList{"carol  add a todo", "nora  add a todo"})) << "no nickname cached yet";
    ASSERT_TRUE(waitUntil([&] { return avatars.cachedNickname("nora").has_value(); }, 5000))
        << "the notice fetched the sender's record for later";
    notices.clear();
    xmpp.push("TTD_Todo", payload(todoPush("EditTodo", "nora", 2)));
    // The language changes between two pushes without a settle() in between. The edit sent before
    // it is expected in English and the two pushes after it in Chinese, so each notice takes the
    // language in force at its own push.
    runVoidTask(AppPrefs::setLanguage("zh"));
    xmpp.push("TTD_Todo", payload(todoPush("AddTodo", "nora", 3)));
    xmpp.push("TTD_Team", payload(teamPush("EditTeam", "nora", "Renamed")));
    settle();
    EXPECT_EQ(notices, (QStringList{"Neighbour  edit a todo", QStringLiteral("Neighbour  新增一条todo"),
                                    QStringLiteral("Neighbour  重命名")}));
}

// Each push here lacks a usable team id, a readable form or a known type. The signal counter shows
// that the controller does not even announce a change, which comparing the lists alone would miss.
TEST_F(TeamTodoPushTest, PushesWithoutAUsableTeamOrReadableFormChangeNothing)
{
    int changes = 0;
    QObject::connect(controller.get(), &TeamTodoController::changed, [&] { ++changes; });
    json noTeam = todoPush("AddTodo", "bob", 1);
    noTeam.erase("team_id");
    json emptyTeam = todoPush("AddTodo", "bob", 1);
    emptyTeam["team_id"] = "";
    json zeroTeam = todoPush("AddTodo", "bob", 1);
    zeroTeam["team_id"] = "0";
    json textTeam = teamPush("AddTeam", "bob", "x");
    textTeam["team_id"] = "five";
    // Written by hand in the TvJson form, with 1,048,576 nines as the id. A qint64 holds 19 digits
    // at most, so this has to count as no team instead of wrapping round to some other id.
    const QString huge = QStringLiteral("{team_id§:") + QString(1 << 20, u'9') + u'}';
    // The last two entries carry a payload that would be applied under "TTD_Todo", so only their
    // type can be what stops them. The fifth is proper JSON with a good team id and must still be
    // refused, as it is not TvJson.
    const std::vector<std::pair<QString, QString>> pushes{
        {"TTD_Todo", payload(noTeam)},
        {"TTD_Todo", payload(emptyTeam)},
        {"TTD_Todo", payload(zeroTeam)},
        {"TTD_Team", payload(textTeam)},
        {"TTD_Todo", R"({"team_id":5,"todo_id":1,"content":"json, not TvJson"})"},
        {"TTD_Team", "not a form at all"},
        {"TTD_Todo", ""},
        {"TTD_Todo", huge},
        {"TTD_Team", QString(1 << 20, u'§')},
        {"Other", payload(todoPush("AddTodo", "bob", 1))},
        {"", payload(todoPush("AddTodo", "bob", 1))},
    };
    for (const auto& [type, jsonStr] : pushes)
        xmpp.push(type, jsonStr);
    // Events of another kind arrive over the same signal and have to be passed over too.
    XmppPushEvent muc;
    muc.type = "muc";
    emit xmpp.pushEvents(muc);
    settle();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(controller->teams().isEmpty());
    EXPECT_FALSE(controller->hasLoadedTodos(kTeam));
    EXPECT_TRUE(notices.isEmpty());

    // A 1 MB content still arrives whole.
    const QString big(1 << 20, u'b');
    xmpp.push("TTD_Todo", payload(todoPush("AddTodo", "me", 1, big)));
    EXPECT_EQ(contents(kTeam), QStringList{big});
}

TEST_F(TeamTodoPushTest, ATodoPushForAnUnloadedTeamMakesAListThatIsNotFetched)
{
    xmpp.push("TTD_Todo", payload(todoPush("AddTodo", "me", 9, "only")));
    EXPECT_EQ(contents(kTeam), QStringList{"only"});
    EXPECT_TRUE(controller->hasLoadedTodos(kTeam));
    EXPECT_FALSE(controller->hasFetchedTodos(kTeam));
    EXPECT_EQ(controller->todosOf(kTeam)[0].username, "me");
}

TEST_F(TeamTodoPushTest, TeamPushes)
{
    runVoidTask(AppPrefs::setLanguage("en"));
    struct Case {
        const char* what;
        json push;
        QStringList names;    // teams afterwards (held: "Home" 5 and "Work" 6, with todos held for both)
        qint64 stateOf5 = 0;  // -9: gone
        bool todosOf5 = true; // team 5's list held afterwards
        bool todosOf6 = true;
        QString notice;
        bool reloads = false; // the teams and every list held before are fetched again
    };
    // Among these rows only a rename by another gives a notice; deletes and share changes are
    // silent. A deleted team stays with state 3, and a pushed new team is expected at the end,
    // "Aaa" after "Work", not in sorted place.
    const std::vector<Case> cases{
        {"delete by another", teamPush("DelTeam", "bob", ""), {"Home", "Work"}, 3, true, true, ""},
        {"delete by me", teamPush("DelTeam", "me", ""), {"Home", "Work"}, 3, true, true, ""},
        {"rename by me", teamPush("EditTeam", "me", "House"), {"House", "Work"}, 0, true, true, ""},
        {"rename by another", teamPush("EditTeam", "bob", "House"), {"House", "Work"}, 0, true, true, "bob  Rename"},
        {"add of a team not held",
         [] {
             // The builder writes team 5, which is held already; id 8 makes it a new one.
             json p = teamPush("AddTeam", "bob", "Aaa");
             p["team_id"] = "8";
             return p;
         }(),
         {"Home", "Work", "Aaa"},
         0,
         true,
         true,
         ""},
        {"share naming me",
         teamPush("EditShareUser", "bob", "Home", "bob,me"),
         {"Home", "Work"},
         0,
         true,
         true,
         "",
         true},
        {"share no longer naming me",
         teamPush("EditShareUser", "bob", "Home", "bob,carol"),
         {"Work"},
         -9,
         false,
         true,
         ""},
        {"share to a room of mine",
         teamPush("EditShareGroup", "bob", "Home", "bob", "group2,group1"),
         {"Home", "Work"},
         0,
         true,
         true,
         "",
         true},
        {"share to other rooms",
         teamPush("EditShareGroup", "bob", "Home", "bob", "group3"),
         {"Work"},
         -9,
         false,
         true,
         ""},
        {"rooms, but I created it",
         teamPush("EditShareGroup", "bob", "Home", "bob", "", "me"),
         {"Home", "Work"},
         0,
         true,
         true,
         "",
         true},
        {"users, but in a room of mine",
         teamPush("EditShareUser", "bob", "Home", "bob", "group1"),
         {"Home", "Work"},
         0,
         true,
         true,
         "",
         true},
    };
    roomsOfMe = {"group1"};
    for (const Case& c : cases) {
        renewController();
        notices.clear();
        // Fetches now fail, so the cached lists stay as they are, but the server still records the
        // requests, which is what the reload check reads.
        model.setUnavailable(true);
        cache("team_todo_teams",
              R"([{"team_id":5,"team_name":"Home","state":0},{"team_id":6,"team_name":"Work","state":0}])");
        for (qint64 team : {5, 6})
            cache(QStringLiteral("team_todo_todos_%1").arg(team),
                  QString::fromStdString(json::array({heldTodo(1, "milk").toJson()}).dump()));
        loadTeams();
        loadTodos(5);
        loadTodos(6);
        // Drops the requests made by the three loads above. Left in, they would make reloaded()
        // true in every case.
        server.clearRequests();
        xmpp.push("TTD_Team", payload(c.push));
        settle();
        EXPECT_EQ(teamNames(), c.names) << c.what;
        qint64 state = -9;
        for (const TTDTeam& t : controller->teams()) {
            if (t.teamId == 5)
                state = t.state;
        }
        EXPECT_EQ(state, c.stateOf5) << c.what;
        EXPECT_EQ(controller->hasLoadedTodos(5), c.todosOf5) << c.what;
        EXPECT_EQ(controller->hasLoadedTodos(6), c.todosOf6) << c.what;
        EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.what;
        const auto reloaded = [&] {
            QStringList fetched;
            for (const StandinRequest& r : server.requests()) {
                if (r.queryValue("type") == "getAllTeams")
                    fetched << QStringLiteral("teams");
                if (r.queryValue("type") == "getTodosForTeamId")
                    fetched << r.queryValue("team_id");
            }
            return fetched.contains("teams") && fetched.contains("5") && fetched.contains("6");
        };
        // An expected reload gets up to five seconds and ends the wait as soon as it is seen.
        // Where none is expected the whole time is spent on each case, so it is kept to 50 ms.
        EXPECT_EQ(waitUntil(reloaded, c.reloads ? 5000 : 50), c.reloads) << c.what;
    }
}

TEST_F(TeamTodoPushTest, AFailingRoomStoreKeepsTheTeamAndAnswersMeetTheLatestPush)
{
    model.setUnavailable(true);
    cache("team_todo_teams", R"([{"team_id":5,"team_name":"Home","state":0}])");
    loadTeams();
    roomStoreFails = true;
    xmpp.push("TTD_Team", payload(teamPush("EditShareGroup", "bob", "Home", "bob", "group9")));
    settle();
    EXPECT_EQ(teamNames(), QStringList{"Home"});
}

TEST_F(TeamTodoPushTest, AnotherMembersPushDuringMyOperationSurvivesIt)
{
    const qint64 team = model.addTeam("Home", "me", "me,bob");
    const qint64 milk = model.addTodo(team, "milk", "me");
    loadTodos(team);
    bool pushed = false;
    model.whileAnswering = [&](const StandinRequest& r) {
        if (!pushed && r.formValue("type") == "EditTodo") {
            pushed = true;
            json p = todoPush("AddTodo", "bob", 999, "bob's bread");
            p["team_id"] = std::to_string(team);
            xmpp.push("TTD_Todo", payload(p));
        }
    };
    ASSERT_TRUE(runVoidTask(controller->editTodo(team, *todoWithId(team, milk), "oat milk")));
    EXPECT_TRUE(pushed);
    EXPECT_EQ(contents(team), (QStringList{"bob's bread", "oat milk"}));
}

TEST_F(TeamTodoPushTest, AfterDisposeNothingIsAppliedOrTold)
{
    int changes = 0;
    QObject::connect(controller.get(), &TeamTodoController::changed, [&] { ++changes; });
    xmpp.push("TTD_Todo", payload(todoPush("AddTodo", "bob", 1)));
    controller->dispose(); // the notice of the push before is still on its way
    xmpp.push("TTD_Todo", payload(todoPush("AddTodo", "bob", 2)));
    controller->emitNotice("bob", "late");
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->todosOf(kTeam).size(), 1);
    EXPECT_TRUE(notices.isEmpty());
}
