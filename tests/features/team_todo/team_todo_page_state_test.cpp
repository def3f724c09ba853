// The team todo page states against the stand-in teamtodo model: what each page sends, shows and refuses, and
// what happens when the page goes while a step waits.

#include "core/l10n/app_strings.h"
#include "core/utils/tv_json.h"
#include "features/team_todo/team_todo_edit_state.h"
#include "features/team_todo/team_todo_page_state.h"
#include "features/team_todo/team_todo_todo_page_state.h"

#include "support/pause_gate.h"

#include "team_todo_fixture.h"

#include <QSignalSpy>

namespace {

using json = nlohmann::ordered_json;

QString payload(json map) { return TvJson::encode(map).replace(QStringLiteral("\n"), QStringLiteral("/#*/")); }

// Fills in just the two names and leaves the other fields at their defaults. The text is read as
// Latin-1, so a name outside that set would come out garbled.
User member(const char* username, const char* nickname)
{
    User u;
    u.username = QString::fromLatin1(username);
    u.nickname = QString::fromLatin1(nickname);
    return u;
}

// The data fields are what the fake services answer with. They are read when a fake runs, not when
// a page is made, so a test may change them between two steps. A waiting fake holds a plain
// pointer to the fixture, so the fixture has to outlive each call that is still pending.
struct TeamTodoPagesTest : TeamTodoFixture {
    QList<Friend> friends;
    QList<Room> rooms;
    QList<User> users;
    // Makes the friend and room fakes throw; the user fakes go on answering.
    bool contactsFail = false;
    // Holds back the friend list alone; rooms and users answer while it is closed.
    PauseGate contactsGate;
    // Holds back each permission check, and with it the menus and deletes that wait for one.
    PauseGate checksGate;
    QStringList allowed; // the team todo permissions that pass
    // The names asked for through userOf, in call order and with repeats kept.
    QStringList lookedUp;

    // Expected texts below are compared literally, so the language is pinned to English. The
    // nickname "Me" is what "Creator: Me" and "Update by Me" rest on. An ASSERT that fails here
    // keeps the test body from running.
    void SetUp() override
    {
        TeamTodoFixture::SetUp();
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kNickname), QStringLiteral("Me"))));
    }

    // The fakes are coroutines of their own, not lambdas: a waiting call outlives the page that holds the slot.
    static QCoro::Task<QList<Friend>> fakeFriends(TeamTodoPagesTest* self)
    {
        // The gate comes before the look at contactsFail and friends, so a call that waited
        // answers with the values at the time the gate opens.
        co_await self->contactsGate.pass();
        if (self->contactsFail)
            throw std::runtime_error("contact store closed");
        co_return QList<Friend>(self->friends);
    }
    // Passes no gate, so the rooms arrive even while the friends are held back.
    static QCoro::Task<QList<Room>> fakeRooms(TeamTodoPagesTest* self)
    {
        if (self->contactsFail)
            throw std::runtime_error("contact store closed");
        co_return QList<Room>(self->rooms);
    }
    static QCoro::Task<QList<User>> fakeUsers(TeamTodoPagesTest* self) { co_return QList<User>(self->users); }
    // The name is taken by value because a coroutine keeps its parameters in its own frame; a
    // reference could dangle once the caller has gone on. The answer is empty for each name, so a
    // nickname on screen has to come from another source, and lookedUp shows merely that the
    // question was put.
    static QCoro::Task<std::optional<User>> fakeUserOf(TeamTodoPagesTest* self, QString name)
    {
        self->lookedUp << name;
        co_return std::nullopt;
    }
    static QCoro::Task<bool> fakeCheck(TeamTodoPagesTest* self, QString action)
    {
        // The permission is looked up after the wait, so what counts is the content of allowed
        // when the gate opens, not when the check was asked for.
        co_await self->checksGate.pass();
        co_return self->allowed.contains(action);
    }

    // Each asynchronous slot just starts one of the static fakes and hands over the fixture
    // pointer. The coroutine frame then owns what it needs, and destroying the page together with
    // these lambdas leaves a waiting call intact.
    TeamTodoPageServices services()
    {
        TeamTodoPageServices s;
        // Asked anew at each call, so the page gets whichever controller the fixture holds at that
        // moment, also after renewController.
        s.controller = [this] { return controller.get(); };
        s.friends = [this](QString) { return fakeFriends(this); };
        s.groupRooms = [this](QString) { return fakeRooms(this); };
        s.users = [this] { return fakeUsers(this); };
        s.userOf = [this](QString name) { return fakeUserOf(this, std::move(name)); };
        // No nickname is cached, which leaves the contacts, the preferences and userOf as sources.
        s.cachedNickname = [](const QString&) { return std::optional<QString>(); };
        s.checkTeamTodo = [this](QString action) { return fakeCheck(this, std::move(action)); };
        return s;
    }

    // Toasts are connected before start(), so one raised while starting is recorded too. Spies
    // that a test attaches to the returned page miss whatever was emitted during start().
    std::unique_ptr<TeamTodoPageState> teamPage()
    {
        auto page = std::make_unique<TeamTodoPageState>(services());
        QObject::connect(page.get(), &TeamTodoPageState::toastRequested, [this](const QString& t) { toasts << t; });
        page->start();
        return page;
    }
    // The team id and the team are both set before start(), which begins the loading. The name is
    // "Home" whatever the model calls the team, and the title test relies on that.
    std::unique_ptr<TeamTodoTodoPageState> todoPage(qint64 teamId)
    {
        auto page = std::make_unique<TeamTodoTodoPageState>(services());
        QObject::connect(page.get(), &TeamTodoTodoPageState::toastRequested, [this](const QString& t) { toasts << t; });
        page->setTeamId(teamId);
        TTDTeam team;
        team.teamId = teamId;
        team.teamName = QStringLiteral("Home");
        page->setTeam(QVariant::fromValue(team));
        page->start();
        return page;
    }
    std::unique_ptr<TeamTodoEditState> editor(qint64 teamId, std::optional<TTDTodo> todo)
    {
        auto page = std::make_unique<TeamTodoEditState>(services());
        QObject::connect(page.get(), &TeamTodoEditState::toastRequested, [this](const QString& t) { toasts << t; });
        page->setTeamId(teamId);
        page->setTodo(std::move(todo));
        page->start();
        return page;
    }
    // Keeps the order of the entries, so comparing with a list checks the order of a menu as well
    // as its content. An entry without a key gives an empty string.
    static QStringList keys(const QVariantList& entries)
    {
        QStringList out;
        for (const QVariant& e : entries)
            out << e.toMap().value("key").toString();
        return out;
    }
    bool toastArrives(const QString& text)
    {
        return waitUntil([&] { return toasts.contains(text); }, 5000);
    }
    // Counts exact matches of the whole entry, such as "OpenTodo:7", so the id is part of what is
    // compared.
    int countActions(const QString& action) const { return int(model.actions.count(action)); }

    // Gathers the toasts of the pages made through the helpers above, in order. It is not emptied
    // between steps, so later expectations look at the last entry or at the size.
    QStringList toasts;
};

TEST_F(TeamTodoPagesTest, TheTeamListLoadsTeamsTodosAndNamesAtStart)
{
    model.push = nullptr;
    const qint64 home = model.addTeam("Home", "bob", "bob,me");
    model.addTodo(home, "milk", "bob");
    model.addTeam("Solo", "me");
    // The friend entry belongs to "me" and gives bob the name "Bobby", the name the list is to
    // show for him.
    friends = {Friend{.friendId = "1", .username = "me", .friendUser = "bob", .friendName = "Bobby"}};
    loadTeams(); // held already: the page loads only the todos

    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return controller->hasFetchedTodos(home); }));
    ASSERT_TRUE(waitUntil([&] { return page->names().nicknameOf("bob") == "Bobby"; }));
    EXPECT_EQ(page->countText(), "[ 2 ]");
    EXPECT_TRUE(lookedUp.contains("bob")) << "the nicknames of the team members are asked for";
    EXPECT_FALSE(lookedUp.contains("me"));

    TeamListModel* rows = page->rows();
    // Reads the model at each call, so the same lambda shows the row before and after it is marked
    // read.
    const auto look = [rows](int row, int role) { return rows->data(rows->index(row), role).toString(); };
    EXPECT_EQ(look(0, TeamListModel::TeamNameRole), "Home");
    EXPECT_EQ(look(0, TeamListModel::NameColorRole), "red") << "its todo is not read yet";
    EXPECT_TRUE(look(0, TeamListModel::SubtitleRole).startsWith("Update by Bobby "))
        << look(0, TeamListModel::SubtitleRole).toStdString();
    EXPECT_TRUE(look(0, TeamListModel::IconRole).endsWith("folder_team_icon.png"));
    EXPECT_EQ(look(1, TeamListModel::NameColorRole), "grey");
    EXPECT_EQ(look(1, TeamListModel::SubtitleRole), "No todo");
    EXPECT_TRUE(look(1, TeamListModel::IconRole).endsWith("folder_person_icon.png"));

    // Opening the team tells the server and marks its todos read.
    QSignalSpy opened(page.get(), &TeamTodoPageState::todoPageRequested);
    page->tapRow(0);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toLongLong(), home);
    ASSERT_TRUE(waitUntil([&] { return look(0, TeamListModel::NameColorRole) == "black"; }));
    EXPECT_TRUE(model.actions.contains(QStringLiteral("OpenTeam:%1").arg(home)));
}

TEST_F(TeamTodoPagesTest, ATeamSharedWhileTheListShowsComesWithItsTodosAndTheOthersKeepTheirs)
{
    const qint64 home = model.addTeam("Home", "me");
    model.addTodo(home, "milk", "me");
    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return controller->hasFetchedTodos(home); }));
    TeamListModel* rows = page->rows();
    // Looks a team up by name, because a newly shared team may move the rows. The fallback text
    // matches none of the prefixes below, so a missing row fails the check instead of passing
    // unseen.
    const auto subtitleOf = [&](const char* name) {
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->data(rows->index(row), TeamListModel::TeamNameRole).toString() == name)
                return rows->data(rows->index(row), TeamListModel::SubtitleRole).toString();
        }
        return QStringLiteral("(no row)");
    };
    ASSERT_TRUE(subtitleOf("Home").startsWith("Update by Me ")) << subtitleOf("Home").toStdString();

    // bob shares a team of his with "me"; its push drops every held todo list.
    const qint64 errands = model.addTeam("Errands", "bob", "me,bob");
    model.addTodo(errands, "post the letters", "bob");
    // The ids and the state travel as strings in the push, not as numbers, hence the to_string.
    xmpp.push("TTD_Team", payload(json{{"ActionType", "EditShareUser"},
                                       {"Sender", "bob"},
                                       {"team_id", std::to_string(errands)},
                                       {"team_name", "Errands"},
                                       {"create_user", "bob"},
                                       {"share_user", "me,bob"},
                                       {"state", "0"}}));
    settle();
    EXPECT_TRUE(subtitleOf("Home").startsWith("Update by Me ")) << "restored at once, not \"No todo\"";
    ASSERT_TRUE(waitUntil([&] { return subtitleOf("Errands").startsWith("Update by "); }))
        << subtitleOf("Errands").toStdString();
    EXPECT_TRUE(controller->hasFetchedTodos(errands));
    EXPECT_TRUE(controller->hasFetchedTodos(home));
    // At the start Home had no member but "me", so bob's name can have been asked for only after
    // the push.
    EXPECT_TRUE(lookedUp.contains("bob")) << "the names of a team shared later are asked for too";
    EXPECT_TRUE(subtitleOf("Home").startsWith("Update by Me "));
}

TEST_F(TeamTodoPagesTest, NoTeamsShowTheEmptyTextOrTheError)
{
    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return !controller->loading(); }));
    EXPECT_TRUE(page->showEmpty());
    EXPECT_EQ(page->emptyText(), "No content") << "no hint at an add button the member does not have";
    page->setAddAllowed(true);
    EXPECT_EQ(page->emptyText(), "No teams, tap + to add");
    // With no teams the count is an empty text, not "[ 0 ]".
    EXPECT_EQ(page->countText(), "");

    model.setUnavailable(true);
    // A fresh controller has to meet the unavailable model itself; the one before it has already
    // loaded without error. The empty text then shows the controller's error in place of the hint.
    renewController();
    auto offline = teamPage();
    ASSERT_TRUE(waitUntil([&] { return controller->error().has_value(); }));
    EXPECT_EQ(offline->emptyText(), *controller->error());
}

// Walks one team through its life. Each step is a request signal followed by an answer call:
// addTeam or rename emits promptRequested and waits for answerPrompt, delete and clear emit
// confirmRequested and wait for answerConfirm. The prompt and confirm counts add up over the whole
// test.
TEST_F(TeamTodoPagesTest, AddingRenamingDeletingAndClearingATeam)
{
    model.push = nullptr;
    allowed = {"TTDRenameTeam", "TTDDeleteTeam"};
    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return !controller->loading(); }));
    QSignalSpy prompts(page.get(), &TeamTodoPageState::promptRequested);
    QSignalSpy confirms(page.get(), &TeamTodoPageState::confirmRequested);
    QSignalSpy menus(page.get(), &TeamTodoPageState::menuReady);

    page->addTeam();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts[0][0].toString(), "Add TeamTodo");
    EXPECT_EQ(prompts[0][1].toString(), "TeamTodo name:");
    page->answerPrompt(true, " \t ");
    EXPECT_EQ(toasts, QStringList{"Content required"});
    EXPECT_TRUE(model.teams().isEmpty()) << "a blank name is not sent";

    page->addTeam();
    // The spaces around the name are trimmed before sending, so the model stores "Trip".
    page->answerPrompt(true, "  Trip ");
    ASSERT_TRUE(waitUntil([&] { return teamNames() == QStringList{"Trip"}; }));

    page->openMenu(0);
    // A menu is ready only after its permission checks have answered, so it has to be waited for
    // before an entry is chosen.
    ASSERT_TRUE(waitUntil([&] { return menus.count() == 1; }));
    page->chooseMenu("rename");
    // The blank try and "Trip" were prompts one and two, so the rename is the third, at index 2.
    ASSERT_EQ(prompts.count(), 3);
    EXPECT_EQ(prompts[2][2].toString(), "Trip") << "the current name stands in the field";
    page->answerPrompt(true, "Journey");
    ASSERT_TRUE(waitUntil([&] { return teamNames() == QStringList{"Journey"}; }));

    page->openMenu(0);
    ASSERT_TRUE(waitUntil([&] { return menus.count() == 2; }));
    page->chooseMenu("del");
    ASSERT_EQ(confirms.count(), 1);
    EXPECT_EQ(confirms[0][0].toString(), "Journey");
    EXPECT_EQ(confirms[0][1].toString(), "Delete this TeamTodo and all todos?");
    page->answerConfirm(true);
    // Deleting sets state 3 and keeps the row. The team leaves the list only when it is cleared in
    // a second step.
    ASSERT_TRUE(waitUntil([&] { return controller->teams()[0].state == 3; }));
    EXPECT_EQ(page->rows()->data(page->rows()->index(0), TeamListModel::NameColorRole).toString(), "red");

    // A tap on a deleted team asks whether to clear it instead of opening it. Declining changes
    // nothing, so the next tap can ask again.
    page->tapRow(0);
    ASSERT_EQ(confirms.count(), 2);
    EXPECT_EQ(confirms[1][1].toString(), "Deleted, clear it?");
    page->answerConfirm(false);
    EXPECT_EQ(controller->teams().size(), 1);
    page->tapRow(0);
    page->answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return controller->teams().isEmpty(); }));
}

TEST_F(TeamTodoPagesTest, FailedChangesShowTheSaveFailedToast)
{
    model.push = nullptr;
    model.addTeam("Home", "me");
    allowed = {"TTDRenameTeam", "TTDShareGroup"};
    rooms = {Room{.roomName = "walkers", .chatType = 1, .nickname = "Walkers"}};
    auto page = teamPage();
    // The rooms are waited for too. With none loaded, share_group would end in the "No groups
    // available" toast and never reach the refused post.
    ASSERT_TRUE(waitUntil([&] { return controller->teams().size() == 1 && !page->groupRooms().isEmpty(); }));

    // A name with the text form's separator is refused before it is sent.
    page->addTeam();
    page->answerPrompt(true, "a§§b");
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_TRUE(toasts.last().startsWith("Save failed: ")) << toasts.last().toStdString();
    EXPECT_EQ(model.teams().size(), 1);

    model.setRefusePosts(StandinTeamTodoModel::Refuse::Flag);
    const TTDTeam home = controller->teams()[0];
    // Goes straight to the action, so no menu has to be opened first. From here each failure adds
    // one toast: the separator was the first, the rename is the second and the group share the
    // third.
    page->onMoreAction(home, "rename");
    page->answerPrompt(true, "Renamed");
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    EXPECT_TRUE(toasts.last().startsWith("Save failed: "));
    EXPECT_EQ(teamNames(), QStringList{"Home"});

    page->onMoreAction(home, "share_group");
    // The list holds one tick for each offered entry, in the order offered; here that is the
    // single room.
    page->answerShare(true, {true});
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 3; }));
    EXPECT_TRUE(toasts.last().startsWith("Save failed: "));
    // A refused share leaves the held team as it was, so the list does not show a group the server
    // never took.
    EXPECT_EQ(controller->teams()[0].shareGroup, "");
}

TEST_F(TeamTodoPagesTest, TheTeamMenuFollowsStateAndPermissions)
{
    // One row of the table: a team state and the granted permissions, with the menu keys expected
    // in that order. In state 3 the menu is info and clear, even with rename and delete granted.
    struct Case {
        const char* what;
        qint64 state;
        QStringList allowed;
        QStringList keys;
    };
    const std::vector<Case> cases{{"no permission", 0, {}, {"info"}},
                                  {"every permission",
                                   0,
                                   {"TTDRenameTeam", "TTDDeleteTeam", "TTDShareUser", "TTDShareGroup"},
                                   {"info", "rename", "del", "share_user", "share_group"}},
                                  {"sharing only", 0, {"TTDShareGroup"}, {"info", "share_group"}},
                                  {"deleted team", 3, {"TTDRenameTeam", "TTDDeleteTeam"}, {"info", "clear"}}};
    auto page = teamPage();
    for (const Case& c : cases) {
        // The checks read allowed when they run, so one page serves all the cases. The team is
        // just an argument and need not be in the controller's list.
        allowed = c.allowed;
        TTDTeam team;
        team.teamId = 9;
        team.state = c.state;
        EXPECT_EQ(keys(*runTask(page->teamMore(team))), c.keys) << c.what;
    }
}

// Both cached teams have the id 0 and differ in flag. Local, with flag 1, counts as not created
// and is refused; Zero, with flag 0, opens, so the flag decides and not the id.
TEST_F(TeamTodoPagesTest, ATeamTheServerHasNotCreatedRefusesWhatNeedsItsId)
{
    cache("team_todo_teams",
          R"([{"team_id":0,"team_name":"Local","create_user":"me","share_user":"me","flag":1,"state":0},
                                 {"team_id":0,"team_name":"Zero","create_user":"me","share_user":"me","flag":0,"state":0}])");
    // With the server unavailable the controller falls back to the cached teams, which is how
    // these two get into the list.
    model.setUnavailable(true);
    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return controller->usingCache(); }));
    QSignalSpy alerts(page.get(), &TeamTodoPageState::alertRequested);
    QSignalSpy opened(page.get(), &TeamTodoPageState::todoPageRequested);
    QSignalSpy confirms(page.get(), &TeamTodoPageState::confirmRequested);

    page->tapRow(0);
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts[0][0].toString(), "Local");
    EXPECT_EQ(alerts[0][1].toString(), AppStrings::localTeamNotSynced());
    EXPECT_EQ(opened.count(), 0);
    page->tapRow(1);
    EXPECT_EQ(opened.count(), 1) << "flag 0 opens";

    const TTDTeam local = controller->teams()[0];
    // Each of the three actions is refused with its own toast, so the same text is expected three
    // times.
    for (const char* key : {"rename", "share_user", "share_group"})
        page->onMoreAction(local, key);
    EXPECT_EQ(toasts, QStringList(3, "Data not synced, cannot operate"));
    page->onMoreAction(local, "del");
    EXPECT_EQ(confirms.count(), 1) << "delete asks all the same";
}

TEST_F(TeamTodoPagesTest, TheShareDialogsOfferTheCacheAndKeepTheRest)
{
    model.push = nullptr;
    // The untidy list is on purpose: "me, gone ,bob,," splits into me, gone and bob once the
    // spaces and the empty pieces are dropped. "gone" is in no contact list, so it can be neither
    // named nor offered.
    const qint64 id = model.addTeam("Home", "me", "me, gone ,bob,,");
    // Bob's empty nickname makes the share dialog fall back to his username, although the info
    // text calls him Bobby after the friend entry.
    users = {member("carol", "Carol"), member("me", "Me"), member("bob", "")};
    rooms = {Room{.roomName = "walkers", .chatType = 1, .nickname = "Walkers"}};
    friends = {Friend{.friendId = "1", .username = "me", .friendUser = "bob", .friendName = "Bobby"}};
    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return controller->teams().size() == 1 && page->users().size() == 3; }));
    QSignalSpy shares(page.get(), &TeamTodoPageState::shareRequested);
    QSignalSpy alerts(page.get(), &TeamTodoPageState::alertRequested);

    page->onMoreAction(controller->teams()[0], "info");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts[0][1].toString(), "Creator: Me\nShared user: Me,gone,Bobby\nShared group: ")
        << "pieces trimmed, empty ones dropped, the own nickname from the preferences";

    page->onMoreAction(controller->teams()[0], "share_user");
    ASSERT_EQ(shares.count(), 1);
    const QVariantList entries = shares[0][1].toList();
    ASSERT_EQ(entries.size(), 2) << "the creator is not offered";
    EXPECT_EQ(entries[0].toMap().value("label").toString(), "Carol");
    EXPECT_FALSE(entries[0].toMap().value("ticked").toBool());
    EXPECT_EQ(entries[1].toMap().value("label").toString(), "bob");
    EXPECT_TRUE(entries[1].toMap().value("ticked").toBool());
    // Ticks go by position: carol on, bob off. From me, gone and bob, carol is added and bob
    // removed. The creator and "gone" were not offered and must survive, which gives
    // "carol,gone,me".
    page->answerShare(true, {true, false});
    ASSERT_TRUE(waitUntil([&] { return controller->teams()[0].shareUser == "carol,gone,me"; }))
        << controller->teams()[0].shareUser.toStdString();

    page->onMoreAction(controller->teams()[0], "share_group");
    // The first answer cancels the dialog even though its tick is set; the dialog is then opened
    // again and accepted.
    page->answerShare(false, {true});
    page->onMoreAction(controller->teams()[0], "share_group");
    page->answerShare(true, {true});
    ASSERT_TRUE(waitUntil([&] { return controller->teams()[0].shareGroup == "walkers"; }));
    EXPECT_TRUE(controller->teams()[0].isShared());
    EXPECT_EQ(model.teams()[0].teamId, id);
}

TEST_F(TeamTodoPagesTest, AFailedContactStoreLeavesNothingToShare)
{
    model.push = nullptr;
    model.addTeam("Home", "me", "me,bob");
    // Friends and rooms throw while the user list would still answer. Carol is not offered all the
    // same, as the "No friends available" toast below shows.
    contactsFail = true;
    users = {member("carol", "Carol")};
    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return controller->teams().size() == 1; }));
    // Awaited directly, so the failed load is over before the names and the share actions are
    // checked.
    runVoidTask(page->loadContacts());
    // Without contacts a name falls back to the username.
    EXPECT_EQ(page->names().nicknameOf("bob"), "bob");
    page->onMoreAction(controller->teams()[0], "share_user");
    page->onMoreAction(controller->teams()[0], "share_group");
    EXPECT_EQ(toasts, (QStringList{"No friends available to share", "No groups available to share"}));
}

TEST_F(TeamTodoPagesTest, APageThatGoesWhileAStepWaitsIsLeftAlone)
{
    model.push = nullptr;
    model.addTeam("Home", "me");
    // Both gates close before the page is made, so its first contact load already waits. The team
    // list passes neither gate and still arrives.
    contactsGate.close();
    checksGate.close();
    allowed = {"TTDRenameTeam"};
    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return controller->teams().size() == 1; }));
    int menus = 0;
    QObject::connect(page.get(), &TeamTodoPageState::menuReady, [&menus] { ++menus; });
    page->openMenu(0);
    page->openMenu(0); // a second tap while the checks wait
    // The long press enters edit mode and the delete leaves it at once, before its permission
    // check has answered.
    page->longPressRow(0);
    page->deleteFromEdit();
    EXPECT_FALSE(page->editMode());
    // A rename on its way to the server.
    page->onMoreAction(controller->teams()[0], "rename");
    page->answerPrompt(true, "Renamed");
    // The page goes while the contact load, the permission checks and the rename are all pending.
    // The gates open only afterwards, so the waiting calls resume with no page left to report to.
    page.reset();
    checksGate.open();
    contactsGate.open();
    EXPECT_EQ(menus, 0);
    // The rename was already on its way, so it still reaches the server; the end of the page does
    // not take it back.
    ASSERT_TRUE(waitUntil([&] { return teamNames() == QStringList{"Renamed"}; }));
    settle();
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(TeamTodoPagesTest, EditModeDeletesOnlyWithThePermission)
{
    model.push = nullptr;
    model.addTeam("Home", "me");
    auto page = teamPage();
    ASSERT_TRUE(waitUntil([&] { return controller->teams().size() == 1; }));
    QSignalSpy confirms(page.get(), &TeamTodoPageState::confirmRequested);
    page->longPressRow(0);
    EXPECT_TRUE(page->editMode());
    // Awaiting the run makes the zero final: the check has answered by then, so a late confirm
    // cannot slip past the count.
    runVoidTask(page->runDeleteFromEdit());
    EXPECT_EQ(confirms.count(), 0);
    allowed = {"TTDDeleteTeam"};
    page->longPressRow(0);
    page->cancelEdit();
    EXPECT_FALSE(page->editMode());
    // Leaving edit mode does not forget the row, so with the permission granted the delete still
    // knows which team to ask about.
    runVoidTask(page->runDeleteFromEdit());
    EXPECT_EQ(confirms.count(), 1) << "the long-pressed team stays remembered";
}

// --- todo list

TEST_F(TeamTodoPagesTest, TheTodoListOpensFinishesDeletesAndClearsByState)
{
    model.push = nullptr;
    const qint64 team = model.addTeam("Home", "me");
    const qint64 milk = model.addTodo(team, "milk", "me");
    const qint64 tea = model.addTodo(team, "tea", "bob");
    auto page = todoPage(team);
    ASSERT_TRUE(waitUntil([&] { return controller->hasFetchedTodos(team); }));
    EXPECT_FALSE(controller->todoNotRead(team)) << "the page loads with markRead";
    EXPECT_EQ(page->countText(), "[ 2 ]");
    QSignalSpy editors(page.get(), &TeamTodoTodoPageState::editorRequested);
    QSignalSpy confirms(page.get(), &TeamTodoTodoPageState::confirmRequested);

    page->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return editors.count() == 1; }));
    EXPECT_EQ(editors[0][1].value<TTDTodo>().todoId, milk);
    EXPECT_EQ(countActions(QStringLiteral("OpenTodo:%1").arg(milk)), 1) << "OpenTodo goes before the editor opens";

    // Mark done from the item menu; the done row then asks before it shows read-only.
    page->openMenu(0);
    page->chooseMenu("finish");
    ASSERT_EQ(confirms.count(), 1);
    EXPECT_EQ(confirms[0][1].toString(), "Mark as done?");
    page->answerConfirm(true);
    // State 1 is done. A tap then goes through a confirm, and the editor opens without another
    // OpenTodo.
    ASSERT_TRUE(waitUntil([&] { return todoWithId(team, milk)->state == 1; }));
    page->tapRow(0);
    EXPECT_EQ(confirms[1][1].toString(), "[Done] Read-only");
    page->answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return editors.count() == 2; }));
    EXPECT_EQ(countActions(QStringLiteral("OpenTodo:%1").arg(milk)), 1) << "a done todo is not opened";

    // bob's item: no Delete for me; as an administrator I may.
    EXPECT_EQ(keys(TeamTodoTodoPageState::todoMore(*todoWithId(team, tea))), (QStringList{"info", "finish"}));
    page->openMenu(0);
    page->chooseMenu("del");
    page->answerConfirm(true);
    // As with teams, deleting sets state 3 and keeps the item; the tap and second confirm that
    // follow remove it.
    ASSERT_TRUE(waitUntil([&] { return todoWithId(team, milk)->state == 3; }));
    page->tapRow(0);
    EXPECT_EQ(confirms.last()[1].toString(), "Deleted, clear it?");
    page->answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return !todoWithId(team, milk); }));
    EXPECT_EQ(page->countText(), "[ 1 ]");

    QSignalSpy alerts(page.get(), &TeamTodoTodoPageState::alertRequested);
    // With milk cleared, row 0 is now bob's tea.
    page->openMenu(0);
    page->chooseMenu("info");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts[0][1].toString(), "Status: Normal\nCreator: bob\nLast editor: bob");
}

TEST_F(TeamTodoPagesTest, AnItemTheServerHasNotCreatedIsNotFinishedNorOpened)
{
    const qint64 team = 5;
    cache("team_todo_todos_5", R"([{"todo_id":0,"team_id":5,"content":"local","flag":1,"state":0,"read":1}])");
    model.setUnavailable(true);
    auto page = todoPage(team);
    ASSERT_TRUE(waitUntil([&] { return controller->todosUsingCacheOf(team); }));
    EXPECT_TRUE(page->offline());
    page->openMenu(0);
    page->chooseMenu("finish");
    EXPECT_EQ(toasts, QStringList{"Data not synced, cannot operate"});
    QSignalSpy editors(page.get(), &TeamTodoTodoPageState::editorRequested);
    // The editor still opens, but no OpenTodo goes out for an item the server does not know, so
    // the list of actions stays empty.
    page->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return editors.count() == 1; }));
    EXPECT_TRUE(model.actions.isEmpty());
}

TEST_F(TeamTodoPagesTest, AFailedFinishShowsTheToastAndKeepsTheItem)
{
    model.push = nullptr;
    const qint64 team = model.addTeam("Home", "me");
    const qint64 milk = model.addTodo(team, "milk", "me");
    auto page = todoPage(team);
    ASSERT_TRUE(waitUntil([&] { return controller->hasFetchedTodos(team); }));
    // Taken away only after the list has loaded, so the finish itself is what fails.
    model.setUnavailable(true);
    ASSERT_TRUE(runVoidTask(page->runFinish(*todoWithId(team, milk))));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith("Save failed: "));
    // The state stays 0: a finish that did not reach the server is not shown as done.
    EXPECT_EQ(todoWithId(team, milk)->state, 0);
}

TEST_F(TeamTodoPagesTest, SearchScrollsToTheFirstHitOrSaysWhy)
{
    model.push = nullptr;
    const qint64 team = model.addTeam("Home", "me");
    for (const char* content : {"apple", "Bread\nwith butter", "cheese"})
        model.addTodo(team, content, "me");
    auto page = todoPage(team);
    ASSERT_TRUE(waitUntil([&] { return controller->hasFetchedTodos(team); }));
    QSignalSpy scrolls(page.get(), &TeamTodoTodoPageState::scrollToRequested);
    page->search("");
    // The search minds upper and lower case, so "Butter" finds nothing while "butter" does. The
    // hit is in the second line of "Bread\nwith butter", at row 1 counted from zero.
    page->search("Butter");
    page->search("butter");
    EXPECT_EQ(toasts, (QStringList{"Content required", "Not found"}));
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls[0][0].toInt(), 1);
}

TEST_F(TeamTodoPagesTest, TheTitleStaysTheNameAtOpening)
{
    auto page = todoPage(5);
    TTDTeam renamed;
    renamed.teamName = QStringLiteral("Renamed");
    page->setTeam(QVariant::fromValue(renamed));
    EXPECT_EQ(page->title(), "Home");
}

// --- editor

TEST_F(TeamTodoPagesTest, SavingTrimsAddsOrEditsAndKeepsTheTextOnFailure)
{
    model.push = nullptr;
    const qint64 team = model.addTeam("Home", "me");
    const qint64 milk = model.addTodo(team, "milk", "me");
    loadTodos(team);

    auto fresh = editor(team, std::nullopt);
    QSignalSpy freshClosed(fresh.get(), &TeamTodoEditState::closeRequested);
    // A blank text gives the toast and leaves the editor open: the single close counted below
    // comes from the save after it.
    ASSERT_TRUE(runVoidTask(fresh->runSave("   ")));
    EXPECT_EQ(toasts, QStringList{"Content required"});
    ASSERT_TRUE(runVoidTask(fresh->runSave("  buy milk  ")));
    ASSERT_EQ(freshClosed.count(), 1);
    // The close request carries true after a save that went through.
    EXPECT_TRUE(freshClosed[0][0].toBool());
    EXPECT_TRUE(contents(team).contains("buy milk"));

    auto existing = editor(team, todoWithId(team, milk));
    model.setUnavailable(true);
    ASSERT_TRUE(runVoidTask(existing->runSave("oat milk")));
    EXPECT_TRUE(toasts.last().startsWith("Save failed: "));
    EXPECT_FALSE(existing->saving()) << "the save button is enabled again";
    model.setUnavailable(false);
    // The same editor saves again after the failure, so a failed save must leave it usable.
    ASSERT_TRUE(runVoidTask(existing->runSave("oat milk")));
    EXPECT_EQ(todoWithId(team, milk)->content, "oat milk");

    // A todo kept here that the server has not created is added, and closing it sends nothing.
    TTDTodo local;
    local.teamId = team;
    local.flag = 1;
    local.content = QStringLiteral("local");
    auto unsynced = editor(team, local);
    ASSERT_TRUE(runVoidTask(unsynced->runSave("local one")));
    EXPECT_TRUE(contents(team).contains("local one"));
    const int before = int(model.actions.size());
    unsynced->close();
    fresh->close();
    EXPECT_EQ(int(model.actions.size()), before);
}

TEST_F(TeamTodoPagesTest, ClosingAKnownTodoSendsCloseTodoOnce)
{
    model.push = nullptr;
    const qint64 team = model.addTeam("Home", "me");
    const qint64 milk = model.addTodo(team, "milk", "me");
    loadTodos(team);
    auto page = editor(team, todoWithId(team, milk));
    page->close();
    page->close();
    // Destroying the editor is a third chance to send CloseTodo, after the two calls. Waiting for
    // the first one and then settling gives a surplus one time to show up.
    page.reset(); // and the page goes
    ASSERT_TRUE(waitUntil([&] { return countActions(QStringLiteral("CloseTodo:%1").arg(milk)) == 1; }));
    settle();
    EXPECT_EQ(countActions(QStringLiteral("CloseTodo:%1").arg(milk)), 1);
}

TEST_F(TeamTodoPagesTest, ARemoteChangeReachesOnlyAReadOnlyEditor)
{
    const qint64 team = model.addTeam("Home", "me", "me,bob");
    const qint64 milk = model.addTodo(team, "milk", "me");
    const qint64 tea = model.addTodo(team, "tea", "me");
    loadTodos(team);
    const auto push = [&](qint64 todoId, const char* content, const char* openUser) {
        xmpp.push("TTD_Todo", payload(json{{"ActionType", "EditTodo"},
                                           {"Sender", "bob"},
                                           {"team_id", std::to_string(team)},
                                           {"todo_id", std::to_string(todoId)},
                                           {"content", content},
                                           {"open_user", openUser},
                                           {"read", "1"},
                                           {"state", "0"}}));
    };
    push(milk, "milk", "bob");
    auto held = editor(team, todoWithId(team, milk));
    ASSERT_TRUE(held->readOnly());
    QSignalSpy replaced(held.get(), &TeamTodoEditState::contentReplaced);
    push(milk, "oat milk", "");
    EXPECT_FALSE(held->readOnly()) << "bob let go of it";
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced[0][0].toString(), "oat milk");
    EXPECT_EQ(held->title(), "Edit Todo");

    auto typing = editor(team, todoWithId(team, tea));
    QSignalSpy untouched(typing.get(), &TeamTodoEditState::contentReplaced);
    // Nobody holds tea, so this editor can be typed in. Bob's text is kept out of it so that
    // unsaved typing is not lost.
    push(tea, "green tea", "");
    EXPECT_EQ(untouched.count(), 0);
    EXPECT_EQ(typing->shownTodo()->content, "tea");
    // Saving sends the text of the editor, so "my tea" replaces the "green tea" that came in by
    // push.
    ASSERT_TRUE(runVoidTask(typing->runSave("my tea")));
    ASSERT_TRUE(waitUntil([&] { return todoWithId(team, tea)->content == "my tea"; }));
}

} // namespace
