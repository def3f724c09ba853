/*
 * Runs the home page's state object against real preferences, a fake clock and a local HTTP
 * server, checking pane widths, sections, the team lookup and the dashboard. A test sets plain
 * fields such as role, teams and lookupMs and then calls make(); the lambdas from services() read
 * those fields when they are called, so later changes reach a state that already exists. Lookups
 * and saved flags are recorded in the fixture, which also keeps the refresh callback for a test to
 * fire. Answers arrive through the event loop, so checks on them come after settle(), waitUntil or
 * a clock advance.
 */
#include "features/abo/abo_page_state.h"

#include "core/storage/app_prefs.h"
#include "features/abo/abo_controller.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_abo_model.h"
#include "support/standin_server.h"
#include "support/kept_fake.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The home page's state over the real preferences of a member "me" (role 3 unless a test says otherwise), a
// permission answer and a team lookup the test sets, and the real controller on a stand-in server.
struct AboPageStateTest : ::testing::Test {
    // Declared first, so it exists before the members below are built and goes after them.
    // teamCount subtracts the same start value, so both numbers have to change together.
    FakeClock clock{1'714'700'000'000};
    AccountFixture account;
    StandinServer server;
    StandinAboModel model{server};
    std::unique_ptr<AboController> controller = std::make_unique<AboController>();
    bool desktopStyle = true;
    qint64 role = 3;
    bool mayAddTeam = false;
    bool permissionFails = false;
    // A lookup answers this many teams after lookupMs on the project clock; a negative count fails.
    int teams = 0;
    qint64 lookupMs = 0;
    // Start of each lookup in milliseconds after the fixture's start, noted before the wait and
    // before a failure, so failed attempts count as well.
    QList<qint64> lookupTimes;
    QStringList lookupNames;
    QList<bool> stored;
    // Empty until a state subscribes through services(); a later subscription replaces the earlier
    // one.
    std::function<void()> permissionRefreshed;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        // The controller is the real one, so the server host preference has to point at the local
        // server before a state sends requests.
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }

    AboPageServices services()
    {
        // Starts from the app's own services; whatever is not replaced below stays real, the
        // dashboard loading through the controller included.
        AboPageServices s = AboPageServices::forApp(controller.get());
        s.desktopStyle = [this] { return desktopStyle; };
        s.roleId = [this] { return role; };
        // A coroutine lambda's captures live in the lambda object, not in the coroutine frame, so
        // that object must outlive a suspended call.
        s.checkTeamTodo = keptFake([this](QString action) -> QCoro::Task<bool> {
            EXPECT_EQ(action, "TTDAddTeam");
            if (permissionFails)
                throw std::runtime_error("no records");
            co_return mayAddTeam;
        });
        s.teamCount = keptFake([this](QString username) -> QCoro::Task<int> {
            lookupTimes << clock.nowMs() - 1'714'700'000'000;
            lookupNames << username;
            // The wait runs on the project clock: with lookupMs at 800 the answer stays pending
            // until the test advances 800 ms. teams is read after the wait, so a change made
            // meanwhile decides the answer.
            if (lookupMs > 0)
                co_await Clock::instance().sleep(lookupMs);
            if (teams < 0)
                throw std::runtime_error("server down");
            co_return teams;
        });
        // Records the write and still passes it on to the real preference, which the next page
        // state reads at its start.
        s.setHasTeamTodo = [this](bool has) {
            stored << has;
            return AppPrefs::setHasTeamTodo(has);
        };
        s.listenPermissionVersion = [this](QObject*, std::function<void()> onChange) {
            // The fixture holds on to the callback after a state is destroyed, so fire it only
            // while the subscribing state exists.
            permissionRefreshed = std::move(onChange);
            return QMetaObject::Connection();
        };
        return s;
    }
    std::unique_ptr<AboPageState> make() { return std::make_unique<AboPageState>(services()); }
    // Lets answers that are already in arrive.
    static void settle()
    {
        // Handling one event can post another, hence several rounds. processEvents does not wait
        // for events still to come, so network answers need waitUntil instead.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    int happyRequests() const
    {
        int n = 0;
        for (const StandinRequest& r : server.requests())
            n += r.path.endsWith(QLatin1String("/happy")) ? 1 : 0;
        return n;
    }
};

// The expected maxima fit the window width less 488, capped at 420: 900 gives 412, 899 gives 411,
// and 1000 would give 512 but is held at 420. Two panes need both the desktop style and at least
// 900 px.
TEST_F(AboPageStateTest, PaneWidthsAndTheNineHundredPixelSwitch)
{
    struct Case {
        qreal window;
        bool style;
        bool dual;
        qreal max;
    };
    const Case cases[] = {
        {1000, true, true, 420}, {900, true, true, 412}, {899, true, false, 411}, {1280, false, false, 420}};
    for (const Case& c : cases) {
        desktopStyle = c.style;
        auto state = make();
        state->setWindowWidth(c.window);
        SCOPED_TRACE(c.window);
        EXPECT_EQ(state->desktopDualPane(), c.dual);
        EXPECT_EQ(state->split()->maxWidth(), c.max);
        if (!c.dual)
            continue;
        EXPECT_EQ(state->split()->shownWidth(), 200);
        // A drag is clamped and the next one starts from the clamped width: 200 - 500 stops at
        // 150, and 30 more gives 180. Had the overshoot been kept, the width would still be at the
        // minimum.
        state->split()->drag(-500);
        EXPECT_EQ(state->split()->shownWidth(), 150);
        state->split()->drag(30);
        EXPECT_EQ(state->split()->shownWidth(), 180);
        state->split()->drag(900);
        EXPECT_EQ(state->split()->shownWidth(), c.max);
    }
}

TEST_F(AboPageStateTest, NarrowingBelowNineHundredKeepsTheSectionAndTheWidth)
{
    auto state = make();
    state->setWindowWidth(1280);
    state->select(3);
    // 200 at the start plus 100 gives the 300 expected after the narrow spell.
    state->split()->drag(100);
    state->setWindowWidth(880);
    EXPECT_FALSE(state->desktopDualPane());
    state->setWindowWidth(1280);
    EXPECT_TRUE(state->desktopDualPane());
    EXPECT_EQ(state->shownSectionKey(), "Strategy");
    EXPECT_EQ(state->split()->shownWidth(), 300);
}

TEST_F(AboPageStateTest, FailingLookupsStartAtZeroTwoAndSixSecondsThenStop)
{
    teams = -1;
    auto state = make();
    settle();
    EXPECT_EQ(lookupTimes, QList<qint64>{0});
    // Stops one millisecond short of the first retry, to pin the delay at exactly 2000 ms. The
    // second retry follows 4000 ms after that, at 6000, and the further minute shows there is no
    // fourth attempt.
    clock.advance(1999);
    EXPECT_EQ(lookupTimes.size(), 1);
    clock.advance(1);
    clock.advance(4000);
    clock.advance(60'000);
    settle();
    EXPECT_EQ(lookupTimes, (QList<qint64>{0, 2000, 6000}));
    EXPECT_EQ(lookupNames, QStringList(3, QStringLiteral("me")));
    // A failed lookup is not taken for "no teams": nothing is written, so a flag stored earlier
    // would survive an outage.
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(state->teamEntryShown());
    EXPECT_FALSE(AppPrefs::hasTeamTodo());
}

TEST_F(AboPageStateTest, AnAdministratorSeesTheEntryAtOnceWithoutALookup)
{
    role = 10;
    mayAddTeam = true;
    auto state = make();
    // Checked before events are processed, so the entry has to come from the role and not from the
    // permission answer.
    EXPECT_TRUE(state->teamEntryShown());
    settle();
    EXPECT_TRUE(lookupTimes.isEmpty());
    EXPECT_EQ(state->sections().size(), 9);
    EXPECT_EQ(state->sections().last().toMap().value("key"), "team");
}

TEST_F(AboPageStateTest, AFailedPermissionCheckKeepsTheFlagAndStillLooksUp)
{
    role = 10;
    permissionFails = true;
    teams = 0;
    auto state = make();
    settle();
    EXPECT_TRUE(state->canAddTeam());
    EXPECT_EQ(lookupTimes.size(), 0) << "an administrator's kept flag skips the lookup";

    // The first state is still alive but added no lookup, so the single entry counted below
    // belongs to the member's state.
    role = 3;
    auto member = make();
    settle();
    EXPECT_FALSE(member->canAddTeam());
    EXPECT_EQ(lookupTimes.size(), 1);
}

TEST_F(AboPageStateTest, AFoundTeamShowsTheEntryAndIsShownAtTheNextStartBeforeAnyLookup)
{
    auto first = make();
    settle();
    EXPECT_FALSE(first->teamEntryShown());
    EXPECT_EQ(first->sections().size(), 8);

    teams = 2;
    // Closing the team page starts a new lookup. The first one stored false for 0 teams, this one
    // stores true for 2.
    first->teamPageClosed();
    EXPECT_TRUE(waitUntil([&] { return first->teamEntryShown(); }));
    EXPECT_EQ(stored, (QList<bool>{false, true}));
    EXPECT_TRUE(AppPrefs::hasTeamTodo());
    first.reset();

    // The clock is not advanced again, so this lookup stays pending and the entry can come only
    // from the stored flag.
    lookupMs = 5000;
    auto next = make();
    EXPECT_TRUE(next->teamEntryShown());
    EXPECT_EQ(next->sections().size(), 9);
}

TEST_F(AboPageStateTest, ALookupThatOutlivesALogOutWritesNothing)
{
    teams = 1;
    lookupMs = 800;
    auto state = make();
    settle();
    ASSERT_EQ(lookupTimes.size(), 1);
    // Logging out is an emptied user name, set here while the lookup waits. The answer of 1 team
    // then belongs to nobody and must be dropped.
    ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), QString())));
    clock.advance(800);
    settle();
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(state->teamEntryShown());
    EXPECT_FALSE(AppPrefs::hasTeamTodo());
    // hasTeamTodo() is false for a missing flag too; the null value proves that nothing was
    // written, not even false.
    EXPECT_TRUE(AppPrefs::value(QString::fromLatin1(AppPrefs::kHasTeamTodo)).isNull());
}

TEST_F(AboPageStateTest, ThePageGoneDuringALookupChangesNothingOnIt)
{
    teams = 1;
    lookupMs = 800;
    auto state = make();
    settle();
    // The suspended lookup resumes at 800 ms, after its page state is destroyed, and must not
    // touch it. The fake itself uses only the fixture, which is still there.
    state.reset();
    clock.advance(800);
    settle();
    EXPECT_EQ(lookupTimes.size(), 1);
}

TEST_F(AboPageStateTest, TheTeamSectionGoneShowsTheHappinessSection)
{
    teams = 1;
    auto state = make();
    ASSERT_TRUE(waitUntil([&] { return state->teamEntryShown(); }));
    state->select(8);
    EXPECT_EQ(state->shownSectionKey(), "team");

    teams = 0;
    // Calling an empty std::function throws, so the subscription is asserted first.
    ASSERT_TRUE(permissionRefreshed);
    permissionRefreshed();
    EXPECT_TRUE(waitUntil([&] { return !state->teamEntryShown(); }));
    // The choice stays at 8 while eight sections leave only 0 to 7, so what is shown falls back to
    // 0.
    EXPECT_EQ(state->selectedSection(), 8);
    EXPECT_EQ(state->shownSection(), 0);
    EXPECT_EQ(state->shownSectionKey(), "happy");
    EXPECT_EQ(lookupTimes.size(), 2);
}

TEST_F(AboPageStateTest, APermissionRefreshLooksUpOnceOrSetsBothFlagsForAnAdministrator)
{
    teams = -1;
    auto state = make();
    // Long enough for the three attempts at 0, 2000 and 6000 ms, so the refresh below starts with
    // no retry pending.
    clock.advance(10'000);
    settle();
    ASSERT_EQ(lookupTimes.size(), 3);
    permissionRefreshed();
    clock.advance(10'000);
    settle();
    EXPECT_EQ(lookupTimes.size(), 4) << "one attempt, no retry";

    role = 10;
    permissionRefreshed();
    // Both flags are set within the callback itself, before events run. teams is still -1, so no
    // lookup could have set them.
    EXPECT_TRUE(state->canAddTeam());
    EXPECT_TRUE(state->hasTeamTodo());
}

TEST_F(AboPageStateTest, TheSectionsAndThePlateMenu)
{
    auto state = make();
    QStringList keys;
    for (const QVariant& s : state->sections())
        keys << s.toMap().value("key").toString();
    // Section keys and menu keys differ, as in "StoryNote" against "story_note" and "Results"
    // against "result"; menuLocation takes the menu key.
    EXPECT_EQ(keys, (QStringList{"happy", "StoryNote", "Goal", "Strategy", "Abo12", "Results", "Todo", "Wisdom"}));
    QStringList menu;
    for (const QVariant& e : state->menuEntries())
        menu << e.toMap().value("key").toString() + ">" + AboPageState::menuLocation(e.toMap().value("key").toString());
    EXPECT_EQ(menu, (QStringList{"happy>", "story_note>/abo/StoryNote", "goal>/abo/Goal", "strategy>/abo/Strategy",
                                 "abo12>/abo/Abo12", "result>/abo/Results", "todo>/abo/Todo", "wisdom>/abo/Wisdom"}));
    // 1280 - 208 = 1072; a width of 0 gives 192 rather than a negative edge.
    EXPECT_EQ(AboPageState::menuLeftEdge(1280), 1072);
    EXPECT_EQ(AboPageState::menuLeftEdge(0), 192);
}

TEST_F(AboPageStateTest, TheDashboardLoadsOnceAfterTheFirstFrameAndAgainWhenTheTestCloses)
{
    model.addHappyTest("me", {"30", "20", "10", "15", "15", "10"}, {"8", "7", "6", "5", "4", "3"}, 1'714'600'000'000);
    auto state = make();
    settle();
    EXPECT_EQ(happyRequests(), 0);
    state->firstFrame();
    ASSERT_TRUE(waitUntil([&] { return state->dashboard().value("hasLatest").toBool(); }));
    // Kept as a number because one load may send several requests; the reload is later measured
    // against it.
    const int afterFirst = happyRequests();
    EXPECT_GT(afterFirst, 0);
    state->firstFrame();
    settle();
    EXPECT_EQ(happyRequests(), afterFirst);
    EXPECT_EQ(state->badges().value("person"), "30");
    EXPECT_EQ(state->badges().value("hobby"), "10");

    model.addHappyTest("me", {"30", "20", "10", "15", "15", "10"}, {"1", "1", "1", "1", "1", "1"}, 1'714'650'000'000);
    state->happyTestClosed();
    ASSERT_TRUE(waitUntil([&] { return happyRequests() >= 2 * afterFirst; }));
    // The first line of the series has one point per test, so two points show that the new test
    // was read.
    ASSERT_TRUE(waitUntil([&] { return state->dashboard().value("series").toList().value(0).toList().size() == 2; }));
}

TEST_F(AboPageStateTest, NoImportanceSetsMeanNoBadges)
{
    auto state = make();
    state->firstFrame();
    // Needs a request as well as no error, since a dashboard that has not begun to load has no
    // error either.
    ASSERT_TRUE(waitUntil([&] { return happyRequests() > 0 && !controller->dashboard().error; }));
    settle();
    EXPECT_TRUE(state->badges().isEmpty());
    EXPECT_FALSE(state->dashboard().value("hasLatest").toBool());
}

} // namespace
