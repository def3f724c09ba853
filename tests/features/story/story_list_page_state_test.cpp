/*
 * Checks the state object behind the story list page: first its static rules with plain values,
 * then its asynchronous work on top of a shared fixture. The fixture cases steer the services
 * through members such as canSee, raising, users and sendRaises, run a task to its end or wait for
 * a condition, and then read what was recorded in asked, retried, sent and toasts. A state has to
 * be built with make() before it is used, and stories have to be loaded into the controller before
 * a case picks one by index. The share cases extend the page cases with a loaded list of two
 * stories.
 */
#include "features/story/story_list_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/router/app_router.h"
#include "features/story/story_date_sheet_state.h"
#include "features/story/story_list_model.h"
#include "features/story/story_pending_icon.h"

#include "story_list_fixture.h"

#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Sets the time and the text and nothing else, so a case that depends on an id, a pending state,
// an author or photos has to set them itself.
StoryItem storyAt(const QString& time, const QString& content = "x")
{
    StoryItem s;
    s.storyTime = time;
    s.content = content;
    return s;
}

User member(const QString& name, const QString& nickname, const QString& avatar = {})
{
    User u;
    u.username = name;
    u.nickname = nickname;
    u.avatar = avatar;
    return u;
}

Room room(const QString& name, const QString& nickname)
{
    Room r;
    r.roomName = name;
    r.nickname = nickname;
    return r;
}

TEST(StoryListRulesTest, JumpOnlyForAShownListAndAPosBetween0And500)
{
    // A position counts 200 per row, so 3 gives 600 and 499 gives 99800. Both limits are excluded:
    // 0 and 500 give -1, which stands for no jump, and so does a good position while the list is
    // not shown.
    const struct {
        qint64 pos;
        bool shown;
        qreal offset;
    } cases[] = {{0, true, -1},  {-1, true, -1}, {500, true, -1}, {499, true, 99800},
                 {3, true, 600}, {1, true, 200}, {3, false, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(StoryListPageState::jumpOffsetFor(c.pos, c.shown), c.offset) << c.pos << " " << c.shown;
}

TEST(StoryListRulesTest, TitleChoice)
{
    // The titles below are written out in English, so the language has to be fixed before they are
    // built.
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
    // The own list ignores the member record: Bobby's is passed in, and the title is still the one
    // for the own story.
    EXPECT_EQ(StoryListPageState::titleFor(true, member("bob", "Bobby"), "alice"), AppStrings::myStory());
    EXPECT_EQ(StoryListPageState::titleFor(false, member("bob", "Bobby"), "bob"), "Bobby");
    // An empty nickname falls back to the username. With no record at all, as in the next check,
    // the name that was asked for is used and its & stays as it is, since this is text and not a
    // route.
    EXPECT_EQ(StoryListPageState::titleFor(false, member("bob", ""), "bob"), "bob's Story");
    EXPECT_EQ(StoryListPageState::titleFor(false, std::nullopt, "a&b"), "a&b's Story");
}

TEST(StoryListRulesTest, ItemKeys)
{
    StoryItem stored = storyAt("1");
    stored.storyId = 42;
    StoryItem queued = storyAt("1");
    queued.isPending = true;
    queued.pendingId = "alice-7";
    // Both stories carry id 42 on purpose: the keys can differ only because the pending id decides
    // for a queued story. With equal keys the two cards could not be told apart.
    queued.storyId = 42;
    EXPECT_EQ(StoryListModel::itemKey(stored), "s:42");
    EXPECT_EQ(StoryListModel::itemKey(queued), "p:alice-7");
}

TEST(StoryListRulesTest, PlateEntriesInOrderWithTheImageRecordsAlwaysOff)
{
    // An empty permission map turns nothing off on the own list; the story entry alone is off
    // there.
    const QVariantList own = StoryListPageState::plateEntriesFor(true, {});
    ASSERT_EQ(own.size(), 9);
    QStringList keys;
    for (const QVariant& e : own) {
        keys << e.toMap()["key"].toString();
        EXPECT_EQ(e.toMap()["enabled"].toBool(), e.toMap()["key"] != "story");
    }
    EXPECT_EQ(keys,
              (QStringList{"happy", "story", "story_note", "goal", "strategy", "abo12", "result", "todo", "wisdom"}));
    QHash<QString, bool> allowed{{"story", true}, {"goal", true}, {"todo", false}};
    const QVariantList other = StoryListPageState::plateEntriesFor(false, allowed);
    EXPECT_FALSE(other[1].toMap()["enabled"].toBool()); // story, though allowed
    EXPECT_TRUE(other[3].toMap()["enabled"].toBool());  // goal
    EXPECT_FALSE(other[7].toMap()["enabled"].toBool()); // todo refused
    EXPECT_FALSE(other[0].toMap()["enabled"].toBool()); // happy absent
    EXPECT_TRUE(other[0].toMap()["icon"].toString().endsWith("sub_bar_happy.png"));
}

TEST(StoryListRulesTest, PlateRoutesEncodeTheName)
{
    // In this route the name is a path segment, so a bare slash would split it. In the query
    // routes below a bare & would start a new parameter, which is why a&b becomes a%26b.
    EXPECT_EQ(StoryListPageState::plateRoute("happy", "a/b c&d"), "/user-happy/a%2Fb%20c%26d");
    EXPECT_EQ(StoryListPageState::plateRoute("story_note", "bob"), "/abo/StoryNote?username=bob");
    EXPECT_EQ(StoryListPageState::plateRoute("result", "a&b"), "/abo/Results?username=a%26b");
    EXPECT_EQ(StoryListPageState::plateRoute("todo", "bob"), "/abo/Todo?username=bob");
    // An empty route means that there is nothing to open, both for the story entry itself and for
    // a key that is not known.
    EXPECT_EQ(StoryListPageState::plateRoute("story", "bob"), "");
    EXPECT_EQ(StoryListPageState::plateRoute("nope", "bob"), "");
}

TEST(StoryListRulesTest, DateTargetAndFind)
{
    // The digits 595959 are put behind the day. No real hour reaches 59, so each time of 5
    // January, up to 20240105235959, lies below the target, and 20240106000000 lies above it.
    EXPECT_EQ(StoryListPageState::dateTarget("20240105"), 20240105595959);
    EXPECT_FALSE(StoryListPageState::dateTarget("2024015"));
    EXPECT_FALSE(StoryListPageState::dateTarget(""));
    // The result is the index of the first story at or before the target, or -1. In the first case
    // 20240106000000 is too late and 20240105235959 fits, so it is 1. In the second nothing
    // happened on the day itself, and the older story from 2023 is taken instead.
    const struct {
        QStringList times;
        int found;
    } cases[] = {
        {{"20240106000000", "20240105235959", "20240101000000"}, 1},
        {{"20240106000000", "20231231120000"}, 1},
        {{"20240106000000", "20250101000000"}, -1},
        {{"", "abc", "2024x", "20240104000000"}, 3}, // times that are no number are skipped
        {{"-20000101000000"}, 0},                    // before the year 0 counts as a number
        {{}, -1},
    };
    for (const auto& c : cases) {
        QList<StoryItem> stories;
        for (const QString& t : c.times)
            stories << storyAt(t);
        EXPECT_EQ(StoryListPageState::findByDate(stories, "20240105"), c.found) << c.times.join(',').toStdString();
    }
}

TEST(StoryListRulesTest, ContentFindIsExactAndCaseSensitive)
{
    const QList<StoryItem> stories{storyAt("1", "say Hello"), storyAt("2", "hello there")};
    // The text may stand anywhere in the content but must match in case: "Hello" is found inside
    // "say Hello" in row 0, and "hello" does not stop there but goes on to row 1.
    EXPECT_EQ(StoryListPageState::findByContent(stories, "Hello"), 0);
    EXPECT_EQ(StoryListPageState::findByContent(stories, "hello"), 1);
    EXPECT_EQ(StoryListPageState::findByContent(stories, "HELLO"), -1);
    EXPECT_EQ(StoryListPageState::findByContent({}, "Hello"), -1);
}

TEST(StoryListRulesTest, DayRefreshKeepsTheDayInTheMonth)
{
    // 1900 can be divided by 100 but not by 400, so its February has 28 days, while that of 2000
    // has 29. The last case holds a day that fits, which must not be moved.
    const struct {
        int year, month, dayBefore, dayAfter, count;
    } cases[] = {{2023, 2, 31, 28, 28}, {2024, 2, 31, 29, 29}, {1900, 2, 29, 28, 28},
                 {2000, 2, 31, 29, 29}, {2023, 4, 31, 30, 30}, {2023, 3, 15, 15, 31}};
    for (const auto& c : cases) {
        StoryDateSheetState sheet;
        // January comes first because it has 31 days: the sheet opens on today's month, and in a
        // shorter one a dayBefore of 31 would be cut before the test begins.
        sheet.setMonth(1);
        sheet.setDay(c.dayBefore);
        sheet.setYear(c.year);
        // The month is set last, so this step has to cut the day: 31 becomes 28 for February 2023
        // and 30 for April.
        sheet.setMonth(c.month);
        EXPECT_EQ(sheet.day(), c.dayAfter) << c.year << "-" << c.month;
        EXPECT_EQ(sheet.dayCount(), c.count) << c.year << "-" << c.month;
    }
    StoryDateSheetState sheet;
    sheet.setYear(2024);
    sheet.setMonth(1);
    sheet.setDay(5);
    // Month and day are padded to two digits. The date search needs this, since it takes a day of
    // exactly 8 characters.
    EXPECT_EQ(sheet.result(), "20240105");
    // A year below the range is raised to 1900 and not refused.
    sheet.setYear(1800);
    EXPECT_EQ(sheet.year(), 1900);
}

TEST(StoryListRulesTest, DateSheetOpensOnToday)
{
    // The clock has to be in place before the sheet is built, because the sheet takes its first
    // date from it. Noon in local time keeps the day well away from midnight.
    FakeClock clock{QDateTime(QDate(2031, 7, 9), QTime(12, 0)).toMSecsSinceEpoch()};
    StoryDateSheetState sheet;
    EXPECT_EQ(sheet.result(), "20310709");
}

TEST(StoryListRulesTest, ShareCandidatesAndBody)
{
    // Members come first, then rooms, each in the given order. The user's own entry and entries
    // without a name are dropped, and a nickname of blanks gives way to the name, as for carol and
    // c1center. The last field of a target tells a room from a member.
    const QList<StoryShareTarget> targets = StoryListPageState::shareCandidates(
        {member("bob", "Bobby", "avatar/b.jpg"), member("alice", "Me"), member("", "nobody"), member("carol", "  ")},
        {room("g1group", "Hikers"), room("", "x"), room("c1center", " ")}, "alice");
    EXPECT_EQ(targets, (QList<StoryShareTarget>{{"bob", "Bobby", "avatar/b.jpg", false},
                                                {"carol", "carol", "", false},
                                                {"g1group", "Hikers", "", true},
                                                {"c1center", "c1center", "", true}}));

    StoryItem item = storyAt("20240105083000", "Hello");
    item.username = "u1";
    // Each field is a name, ≫, the value and a closing ∯. Photos keep their field even when there
    // are none, so the body has the same four fields for each story.
    EXPECT_EQ(StoryListPageState::shareBody(item), QString::fromUtf8("username≫u1∯content≫Hello∯story_time≫"
                                                                     "20240105083000∯photos≫∯"));
    // Separator characters inside the content go through unchanged, and the photos are passed on
    // as the comma-separated list the story holds.
    item.content = QString::fromUtf8("a∯b≫c");
    item.photos = "story/photo/1.jpg,story/photo/2.jpg";
    EXPECT_EQ(StoryListPageState::shareBody(item),
              QString::fromUtf8("username≫u1∯content≫a∯b≫c∯story_time≫20240105083000∯photos≫story/photo/1.jpg,"
                                "story/photo/2.jpg∯"));
}

TEST(StoryListRulesTest, PendingIconGeometry)
{
    // At 100 by 100 a share of the size reads directly as a pixel. The bar, 0.16 wide around the
    // middle, covers x 42 to 58 and y 20 to 60, so (50, 40) is white and (40, 40) is not. The
    // probes keep clear of the edges, where smoothing may mix colours.
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    StoryPendingIcon::draw(&painter, 100, 100);
    painter.end();
    const QColor orange(0xFF, 0x98, 0x00);
    EXPECT_EQ(image.pixelColor(20, 50), orange);            // disc
    EXPECT_EQ(image.pixelColor(50, 40), QColor(Qt::white)); // bar, 0.2..0.6 of the height
    EXPECT_EQ(image.pixelColor(50, 62), orange);            // between bar and dot
    EXPECT_EQ(image.pixelColor(50, 74), QColor(Qt::white)); // dot at 0.74
    EXPECT_EQ(image.pixelColor(40, 40), orange);            // the bar is 0.16 wide
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);           // outside the disc
}

// Holds one page state on the fixture's services. Toasts are collected over the whole case and not
// per state, so the counts in the tests add up from step to step.
struct StoryListPageStateTest : ::testing::Test, StoryListFixture {
    std::unique_ptr<StoryListPageState> state;
    QStringList toasts;
    QStringList routes;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
    }
    // Destroys the state while the fixture and the services it was built from are still whole.
    void TearDown() override { state.reset(); }

    // Builds a new state and drops the one before it, so a reference from an earlier call must not
    // be used after this.
    StoryListPageState& make(const QString& username)
    {
        state = std::make_unique<StoryListPageState>(services());
        state->setUsername(username);
        QObject::connect(state.get(), &StoryListPageState::toastRequested, [this](const QString& t) { toasts << t; });
        return *state;
    }
    bool settleUntil(const std::function<bool()>& done) { return waitUntil(done, 5000); }
};

TEST_F(StoryListPageStateTest, OpeningLoadsOnlyWhenTheControllerHoldsAnotherMember)
{
    nicknames["bob"] = "Bobby";
    serverStory("alice", "20240101000000", "mine");
    ASSERT_TRUE(load("alice"));
    // Forgets the requests of the load itself, so that the check below sees those of the opening
    // alone.
    server.clearRequests();
    make("alice").firstFrame();
    // The condition never holds, so this waits out its full time and gives an unwanted request the
    // chance to arrive. The other waits of this form work the same way.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(asked.isEmpty()); // the own list checks no plate
    EXPECT_EQ(state->title(), AppStrings::myStory());

    serverStory("bob", "20240101000000", "bob's");
    // The controller still holds alice's list, so opening bob's page has to load by itself;
    // nothing here calls load() for him.
    make("bob").firstFrame();
    ASSERT_TRUE(settleUntil([&] { return contents() == QStringList{"bob's"}; }));
    EXPECT_EQ(state->title(), "Bobby");
    EXPECT_EQ(state->headerInitial(), "B");
}

TEST_F(StoryListPageStateTest, PlateChecksReplaceTheMapAtTheEndAndAgainOnANewVersion)
{
    canSee = {{"goal", true}, {"todo", false}};
    raising = {"wisdom"};
    // The slash in the name shows that the checks get the raw name: asked holds a/b, and not the
    // a%2Fb of the routes.
    StoryListPageState& s = make("a/b");
    QSignalSpy changed(&s, &StoryListPageState::plateEntriesChanged);
    ASSERT_TRUE(runVoidTask(s.loadPerms()));
    EXPECT_EQ(asked.size(), 9);
    EXPECT_EQ(asked.first(), "a/b/a/b/happy");
    // Nine answers but one signal: the new map is put in place after the last check, so a view
    // bound to the entries does not pass through half-filled states.
    EXPECT_EQ(changed.count(), 1);
    const auto enabled = [&](int i) { return s.plateEntries().at(i).toMap()["enabled"].toBool(); };
    EXPECT_TRUE(enabled(0));  // happy: absent means allowed here
    EXPECT_FALSE(enabled(1)); // story
    EXPECT_TRUE(enabled(3));  // goal
    EXPECT_FALSE(enabled(7)); // todo refused
    EXPECT_FALSE(enabled(8)); // wisdom raised: only it is off
    EXPECT_TRUE(enabled(6));

    raising.clear();
    canSee["goal"] = false;
    // The callback must have been filled in by now. Calling it announces changed permissions, and
    // the state then starts a second round of checks itself, so the test can only wait for the
    // signal.
    ASSERT_TRUE(permissionChanged);
    permissionChanged();
    ASSERT_TRUE(settleUntil([&] { return changed.count() == 2; }));
    EXPECT_FALSE(enabled(3));
    // The error of the first round does not stick: wisdom is on again once its check succeeds.
    EXPECT_TRUE(enabled(8));
}

TEST_F(StoryListPageStateTest, AChoiceIsCheckedAgainAndReplacesTheList)
{
    QStringList locations;
    QQmlEngine engine;
    AppRouter* router = AppRouter::installOn(&engine, {[] { return true; }, {}});
    QObject::connect(router, &AppRouter::navigated, [&](AppRouter::Op op, const QVariantMap& page) {
        // A chosen plate takes the place of the list, so going back from it does not lead to the
        // list again.
        EXPECT_EQ(op, AppRouter::Op::ReplaceTop);
        locations << page["location"].toString();
    });
    StoryListPageState& s = make("bob");
    // A state made in C++ belongs to no QML context. This ties it to the engine on which the
    // router was installed.
    QQmlEngine::setContextForObject(&s, engine.rootContext());
    canSee = {{"goal", false}};
    ASSERT_TRUE(runVoidTask(s.guardPlate("goal")));
    EXPECT_EQ(toasts, QStringList{AppStrings::userRestricted()});
    // A check that raises is treated like a refusal: a second toast appears and there is still no
    // navigation.
    raising = {"todo"};
    ASSERT_TRUE(runVoidTask(s.guardPlate("todo")));
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_TRUE(locations.isEmpty());
    // The story entry stops before the permission check, so no question for it turns up in asked.
    s.choosePlate("story");
    EXPECT_TRUE(asked.filter("/story").isEmpty());
    ASSERT_TRUE(runVoidTask(s.guardPlate("strategy")));
    // Exactly one entry also proves that the three choices before it led nowhere.
    ASSERT_EQ(locations.size(), 1) << locations.join(',').toStdString();
    EXPECT_EQ(locations.first(), "/abo/Strategy?username=bob");
}

TEST_F(StoryListPageStateTest, MarkerTapRetriesOnlyWithAPendingId)
{
    StoryListPageState& s = make("alice");
    // A marker without a pending id has nothing to retry, so the tap must do nothing, not even
    // show the toast.
    s.retryPending("");
    EXPECT_TRUE(retried.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    s.retryPending("alice-1");
    ASSERT_TRUE(settleUntil([&] { return retried == QStringList{"alice-1"}; }));
    EXPECT_EQ(toasts, QStringList{AppStrings::storyRetryNow()});
}

TEST_F(StoryListPageStateTest, DeleteRemovesTheCardOrToastsTheServersError)
{
    serverStory("alice", "20240102000000", "two");
    serverStory("alice", "20240101000000", "one");
    ASSERT_TRUE(load("alice"));
    ASSERT_EQ(contents(), (QStringList{"two", "one"}));
    StoryListPageState& s = make("alice");
    ASSERT_TRUE(runVoidTask(s.deleteStory(controller->stories().at(0))));
    EXPECT_EQ(contents(), QStringList{"one"});
    EXPECT_EQ(storyServer.stories("alice").size(), 1);
    EXPECT_TRUE(toasts.isEmpty());

    // From here on the server answers this servlet with status 500, so the next delete has to fail
    // and the card has to stay.
    server.onServlet("story", [](const StandinRequest&) { return StandinReply::withStatus(500); });
    ASSERT_TRUE(runVoidTask(s.deleteStory(controller->stories().at(0))));
    EXPECT_EQ(contents(), QStringList{"one"});
    ASSERT_EQ(toasts.size(), 1);
    // The rest of the message depends on the server's error, so just its beginning is fixed.
    EXPECT_TRUE(toasts.first().startsWith("Delete failed: ")) << toasts.first().toStdString();
}

TEST_F(StoryListPageStateTest, SearchesRevealTheFoundRowOrSayNotFound)
{
    StoryListPageState& s = make("alice");
    QSignalSpy revealed(&s, &StoryListPageState::revealRequested);
    // On an empty list the date search gives up silently, while the content search below says that
    // nothing was found.
    EXPECT_EQ(s.searchByDate(QString("20240105")), -1); // nothing loaded: no message
    EXPECT_EQ(s.searchByContent(QString("x")), -1);
    EXPECT_EQ(toasts, QStringList{AppStrings::notFound()});
    toasts.clear();

    serverStory("alice", "20240106000000", "Hello world");
    serverStory("alice", "", "no time");
    serverStory("alice", "20231231120000", "older hello");
    ASSERT_TRUE(load("alice"));
    // The place of the story without a time is left to the controller, so the index is looked up
    // and not written down.
    const int older = static_cast<int>(contents().indexOf("older hello"));
    ASSERT_EQ(contents().first(), "Hello world");
    EXPECT_EQ(s.searchByDate(QString("20240105")), older); // the story without a time is skipped
    EXPECT_EQ(s.searchByDate(QVariant()), -1);             // cancelled
    EXPECT_EQ(s.searchByDate(QString("2024010")), -1);     // not 8 characters
    EXPECT_EQ(s.searchByDate(QString("20200101")), -1);    // only later stories
    // The blanks around the text are cut off first; with them "Hello world" would not match.
    EXPECT_EQ(s.searchByContent(QString("  Hello ")), 0);
    EXPECT_EQ(s.searchByContent(QString("hello")), older);
    EXPECT_EQ(s.searchByContent(QString("   ")), -1);
    // Four of the searches above fail, but they give one message between them.
    EXPECT_EQ(toasts, QStringList{AppStrings::notFound()});
    // One signal for each of the three hits, with the row as its argument; failed searches ask for
    // no scrolling.
    ASSERT_EQ(revealed.count(), 3);
    EXPECT_EQ(revealed.at(0).at(0).toInt(), older);
}

// Starts with a loaded list: row 0 has text and a photo, row 1 has neither. Each share dialog adds
// two entries to dialogs, the members and then the rooms, so the tests wait for sizes 2, 4, 6 and
// 8.
struct StoryShareTest : StoryListPageStateTest {
    QList<QVariantList> dialogs;

    void SetUp() override
    {
        // This override hides the base version, which checks the server and sets the language, so
        // it has to be called by hand.
        StoryListPageStateTest::SetUp();
        serverStory("alice", "20240105083000", "Hello", "story/photo/1.jpg");
        serverStory("alice", "20240101000000", "");
        ASSERT_TRUE(load("alice"));
        make("alice");
        QObject::connect(state.get(), &StoryListPageState::shareDialogRequested,
                         [this](const QVariantList& m, const QVariantList& r) { dialogs << m << r; });
    }
    QStringList names(const QVariantList& list)
    {
        QStringList out;
        for (const QVariant& v : list)
            out << v.toMap()["name"].toString();
        return out;
    }
};

TEST_F(StoryShareTest, AnEmptyEntryOrNoTargetFails)
{
    ASSERT_EQ(contents(), (QStringList{"Hello", ""}));
    state->share(1); // no content, no photo
    EXPECT_EQ(toasts, QStringList{AppStrings::shareFail()});
    // The user is the sole contact and is filtered out, which leaves no target. That ends in the
    // same failure toast as an empty story.
    users = {member("alice", "Me")};
    ASSERT_TRUE(runVoidTask(state->gatherTargets(controller->stories().at(0))));
    EXPECT_EQ(toasts.size(), 2);
    users = {member("bob", "Bobby")};
    // An error while the contacts are read must end in a toast too and not leave the task.
    contactsRaise = true;
    ASSERT_TRUE(runVoidTask(state->gatherTargets(controller->stories().at(0))));
    EXPECT_EQ(toasts.size(), 3);
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(StoryShareTest, OnlyChatPartnersNotBlockedAreOffered)
{
    users = {member("bob", "Bobby"), member("carol", ""), member("dave", "D"), member("alice", "Me")};
    rooms = {room("g1group", "Hikers"), room("closedgroup", "Closed")};
    blocked = {"carol"};
    // One set of names covers members and rooms alike. After it and the block on carol, only bob
    // and g1group are left.
    mayNotChat = {"dave", "closedgroup"};
    ASSERT_TRUE(runVoidTask(state->gatherTargets(controller->stories().at(0))));
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(names(dialogs[0]), QStringList{"bob"});
    EXPECT_EQ(names(dialogs[1]), QStringList{"g1group"});
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StoryShareTest, ConfirmSendsType9OrAsksForATarget)
{
    users = {member("bob", "Bobby")};
    rooms = {room("g1group", "Hikers")};
    state->share(0);
    ASSERT_TRUE(settleUntil([&] { return dialogs.size() == 2; }));
    // Confirming without a target asks for one and ends this share, so the next answer finds
    // nothing to send.
    state->answerShare(true, "");
    EXPECT_EQ(toasts, QStringList{AppStrings::shareSelectTarget()});
    state->answerShare(true, "g1group"); // the dialog is gone: a new share starts from the card
    EXPECT_TRUE(sent.isEmpty());

    state->share(0);
    ASSERT_TRUE(settleUntil([&] { return dialogs.size() == 4; }));
    state->answerShare(true, "g1group");
    // The first toast came from the missing target, so the second is the outcome of this send.
    ASSERT_TRUE(settleUntil([&] { return toasts.size() == 2; }));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(std::get<0>(sent[0]), "g1group");
    EXPECT_EQ(std::get<1>(sent[0]), 9);
    EXPECT_EQ(std::get<2>(sent[0]),
              QString::fromUtf8("username≫alice∯content≫Hello∯story_time≫20240105083000∯photos≫story/photo/1.jpg∯"));
    EXPECT_EQ(toasts.last(), AppStrings::shareSuccess());

    state->share(0);
    ASSERT_TRUE(settleUntil([&] { return dialogs.size() == 6; }));
    // Cancelling counts even though a target is named. The toast count of 3 further down would be
    // exceeded if this step showed one.
    state->answerShare(false, "bob");
    sendRaises = true;
    state->share(0);
    ASSERT_TRUE(settleUntil([&] { return dialogs.size() == 8; }));
    state->answerShare(true, "bob");
    ASSERT_TRUE(settleUntil([&] { return toasts.size() == 3; }));
    EXPECT_EQ(toasts.last(), AppStrings::shareFail());
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(StoryShareTest, APageClosedDuringTheSendShowsNothing)
{
    users = {member("bob", "Bobby")};
    // The closed gate holds the send half-way, so the page can be closed while the send is still
    // running.
    sendGate.close();
    state->share(0);
    ASSERT_TRUE(settleUntil([&] { return dialogs.size() == 2; }));
    state->answerShare(true, "bob");
    // Gives the send time to reach the gate before the state goes away.
    waitUntil([] { return false; }, 100);
    state.reset();
    // The send now finishes for a page that no longer exists. It stays sent, but its result must
    // not touch the destroyed state or show a toast.
    sendGate.open();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_TRUE(toasts.isEmpty());
}

} // namespace
