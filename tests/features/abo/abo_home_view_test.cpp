// The ABO home page offscreen in both layouts: with results, without, with a failed load and offline; the plate
// menu, the sections with their embedded pages, the splitter and the switch below 900 pixels. Screenshots go to
// the test output folder.

#include "core/storage/app_prefs.h"
#include "features/abo/abo_controller.h"
#include "features/abo/abo_page_state.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/user_dao.h"
#include "features/main/app_wiring.h"
#include "features/team_todo/team_todo_page_services.h"

#include "support/qml_harness.h"
#include "support/standin_abo_model.h"

#include "../team_todo/team_todo_fixture.h"

#include <QTest>

namespace {

struct AboHomeViewTest : TeamTodoFixture {
    StandinAboModel abo{server};
    std::unique_ptr<AboController> aboController = std::make_unique<AboController>();
    std::unique_ptr<QmlHarness> harness;
    // Read through a lambda whenever the page asks for the style, so it has to be set before
    // load() to take part in the first layout.
    bool desktopStyle = false;

    void SetUp() override
    {
        TeamTodoFixture::SetUp();
        model.push = nullptr;
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
    }
    void TearDown() override
    {
        // The page goes first: it still uses the controllers and this fixture's lambda, and it
        // must be gone before the databases below are closed.
        harness.reset();
        runVoidTask(UserDao::instance().close());
        runVoidTask(ContactDao::instance().close());
    }

    // Three tests on different days with importance sets, the last one's person share given as stored.
    void addResults()
    {
        // In each test the six shares add up to 100, for example 30 + 20 + 10 + 15 + 15 + 10. The
        // times lie 100,000 seconds apart, about 27.8 hours, so they fall on different days in any
        // time zone.
        abo.addHappyTest("me", {"30", "20", "10", "15", "15", "10"}, {"8", "7", "6", "5", "4", "3"}, 1'714'400'000'000);
        abo.addHappyTest("me", {"25", "25", "10", "15", "15", "10"}, {"5", "5", "5", "5", "5", "5"}, 1'714'500'000'000);
        abo.addHappyTest("me", {"40", "10", "10", "15", "15", "10"}, {"9", "8", "9", "7", "8", "9"}, 1'714'600'000'000);
    }

    QQuickItem* load(QSize window)
    {
        harness = std::make_unique<QmlHarness>(window);
        AppWiring wiring;
        wiring.abo = AboPageServices::forApp(aboController.get());
        wiring.abo.desktopStyle = [this] { return desktopStyle; };
        wiring.teamTodo = TeamTodoPageServices::forApp(controller.get());
        // The wiring has to be in the engine before the page type is loaded, as the page gets its
        // services from there.
        AppWiring::install(harness->engine(), wiring);
        QQuickItem* page = harness->loadType(QStringLiteral("AboPage"));
        // A function that returns a value can't use ASSERT, so a failed load is noted here and
        // callers stop the test with their own ASSERT_NE on the result.
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Yields null if the root's property holds another type; callers use the result unchecked.
    AboPageState* state() const { return harness->root()->property("state").value<AboPageState*>(); }
    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
    bool shown(const QString& name) const { return QmlHarness::isLaidOut(item(name)); }
    bool appears(const QString& name)
    {
        // Polls for up to 5 seconds, for items that come only after an answer from the server or
        // an animation. shown() looks once and suits things that must already be settled.
        return waitUntil([&] { return shown(name); }, 5000);
    }
    QString textOf(const QString& name) const { return QmlHarness::textOf(item(name)); }
    bool click(const QString& name)
    {
        const bool done = harness->clickItem(item(name));
        // Lets the page react before the caller looks at it; the result says only whether the
        // click was made.
        harness->settle();
        return done;
    }
    void shoot(const QString& name)
    {
        harness->settle();
        EXPECT_FALSE(harness->grabTo(name).isEmpty());
    }
    bool dashboardLoaded()
    {
        // Holds once the dashboard was asked for and has either values or an error: a failed load
        // without values counts 0 + 1. A successful load without results counts 0 and never
        // satisfies this, so a test without data has to wait for something else.
        return waitUntil([&] {
            return !server.requests().isEmpty() && state()->dashboardRequested() &&
                   aboController->dashboard().values.size() + (aboController->dashboard().error ? 1 : 0) > 0;
        });
    }
    void dragSplitter(int dx)
    {
        QQuickItem* splitter = item(QStringLiteral("desktopSplitter"));
        ASSERT_NE(splitter, nullptr);
        // The start point is taken once, before the press, because the splitter moves along with
        // the drag and mapping it again would shift the target. The point lies 3 pixels inside the
        // handle's left edge.
        const QPoint from = splitter->mapToScene(QPointF(3, 200)).toPoint();
        QTest::mousePress(harness->window(), Qt::LeftButton, {}, from);
        // Moves in four steps so that the drag sees intermediate positions: for dx = -200 these
        // are -50, -100, -150 and -200.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(harness->window(), from + QPoint(dx * step / 4, 0));
        QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        harness->settle();
    }
};

TEST_F(AboHomeViewTest, PhoneDashboardWithResultsBadgesAndThePlateMenu)
{
    addResults();
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(dashboardLoaded());
    ASSERT_TRUE(appears(QStringLiteral("aboRing_value")));
    EXPECT_TRUE(shown(QStringLiteral("aboPhone")));
    EXPECT_FALSE(shown(QStringLiteral("aboTeamButton")));
    EXPECT_FALSE(shown(QStringLiteral("aboEmpty")));
    EXPECT_FALSE(shown(QStringLiteral("aboOfflineBanner")));
    EXPECT_EQ(textOf(QStringLiteral("aboTitle")), "Happiness Index");
    EXPECT_EQ(item(QStringLiteral("aboHappyPicture"))->height(), 150);
    EXPECT_EQ(item(QStringLiteral("aboHappyPicture"))->width(), 450);
    // The chart and badge names repeat inside each curve, so they are searched for below one curve
    // item instead of in the whole window.
    EXPECT_EQ(item(QStringLiteral("aboMainCurve"))->findChild<QQuickItem*>("aboCurveChart")->height(), 300);
    QQuickItem* person = item(QStringLiteral("aboCurve_3"));
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->findChild<QQuickItem*>("aboCurveChart")->height(), 220);
    // The badge shows the newest test's number: 40 is the first share of the last test added,
    // where the earlier ones had 30 and 25. Curve 8 below shows 10, which matches its sixth share.
    EXPECT_EQ(person->findChild<QQuickItem*>("aboCurveBadgeText")->property("text"), "40");
    EXPECT_FALSE(item(QStringLiteral("aboCurve_1"))->findChild<QQuickItem*>("aboCurveBadge")->isVisible());
    EXPECT_EQ(item(QStringLiteral("aboCurve_8"))->findChild<QQuickItem*>("aboCurveBadgeText")->property("text"), "10");
    shoot(QStringLiteral("abo-home-phone"));
    auto* list = qobject_cast<QQuickItem*>(item(QStringLiteral("aboDashboardList")));
    // Scrolls to the very end, the content height less the visible height, so the second picture
    // shows the lower curves.
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    shoot(QStringLiteral("abo-home-phone-curves"));

    ASSERT_TRUE(click(QStringLiteral("aboMenuButton")));
    ASSERT_TRUE(appears(QStringLiteral("aboHomeMenu_wisdom")));
    QStringList texts;
    // The keys and the expected labels below are matched by position, so a new entry has to go to
    // the same place in both lists.
    for (const char* key : {"happy", "story_note", "goal", "strategy", "abo12", "result", "todo", "wisdom"}) {
        QQuickItem* entry = item(QStringLiteral("aboHomeMenu_") + QLatin1String(key));
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->height(), 44);
        texts << entry->property("text").toString();
    }
    EXPECT_EQ(texts, (QStringList{"Happiness Test", "Story", "Goal", "Strategy", "Daily Action", "Results", "Dairy",
                                  "Wisdom"}));
    QQuickItem* menu = item(QStringLiteral("aboHomeMenu_happy"));
    EXPECT_EQ(menu->mapToScene(QPointF(0, 0)).y(), 60);
    // The menu is 208 wide and sits flush with the right edge: its left side is at 450 - 208 =
    // 242.
    EXPECT_EQ(qRound(menu->mapToScene(QPointF(0, 0)).x()), 450 - 208);
    shoot(QStringLiteral("abo-home-phone-menu"));
}

TEST_F(AboHomeViewTest, PhoneWithoutResultsShowsOnlyThePictureAndTheNotice)
{
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    // Waits for requests instead of dashboardLoaded(), which would time out here because there are
    // neither values nor an error.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 2; }));
    ASSERT_TRUE(appears(QStringLiteral("aboEmpty")));
    EXPECT_EQ(textOf(QStringLiteral("aboEmpty")), "No happiness data");
    EXPECT_FALSE(shown(QStringLiteral("aboRing_value")));
    EXPECT_FALSE(shown(QStringLiteral("aboMainCurve")));
    shoot(QStringLiteral("abo-home-phone-empty"));
}

TEST_F(AboHomeViewTest, PhoneErrorWithRetryThenOfflineWithTheCachedDashboard)
{
    addResults();
    // The server fails before the first load, so there is nothing cached and the error takes the
    // place of the list and the menu button.
    abo.setUnavailable(true);
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(appears(QStringLiteral("aboRetry")));
    EXPECT_EQ(textOf(QStringLiteral("aboErrorTitle")), "Failed to load happiness index");
    EXPECT_NE(textOf(QStringLiteral("aboErrorText")), "");
    EXPECT_FALSE(shown(QStringLiteral("aboMenuButton")));
    EXPECT_FALSE(shown(QStringLiteral("aboDashboardList")));
    shoot(QStringLiteral("abo-home-phone-error"));

    abo.setUnavailable(false);
    ASSERT_TRUE(click(QStringLiteral("aboRetry")));
    ASSERT_TRUE(appears(QStringLiteral("aboRing_value")));
    EXPECT_FALSE(shown(QStringLiteral("aboRetry")));

    // This step needs the successful retry above: with a dashboard already held, a failed reload
    // keeps the ring and adds the banner instead of showing the error page.
    abo.setUnavailable(true);
    state()->reloadDashboard();
    ASSERT_TRUE(appears(QStringLiteral("aboOfflineBanner")));
    EXPECT_TRUE(shown(QStringLiteral("aboRing_value")));
    shoot(QStringLiteral("abo-home-phone-offline"));
}

TEST_F(AboHomeViewTest, PhoneTeamButtonOnceATeamIsFound)
{
    model.addTeam(QStringLiteral("Garden"), QStringLiteral("bob"), QStringLiteral("me"));
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(appears(QStringLiteral("aboTeamButton")));
    // Finding the team also sets the stored flag, not just the button.
    EXPECT_TRUE(AppPrefs::hasTeamTodo());
    shoot(QStringLiteral("abo-home-phone-team"));
}

TEST_F(AboHomeViewTest, DesktopSectionsSplitterAndNarrowing)
{
    // The desktop layout needs both this flag and a window at least 900 wide, as the narrowing at
    // the end shows.
    desktopStyle = true;
    addResults();
    abo.addNotes("me", "Goal", {QStringLiteral("Run a marathon"), QStringLiteral("Read 20 books")});
    model.addTeam(QStringLiteral("Garden"), QStringLiteral("bob"), QStringLiteral("me"));
    ASSERT_NE(load(QSize(1280, 800)), nullptr);
    ASSERT_TRUE(appears(QStringLiteral("aboDesktopPane")));
    ASSERT_TRUE(appears(QStringLiteral("aboRing_value")));
    ASSERT_TRUE(appears(QStringLiteral("aboSection_team")));
    EXPECT_FALSE(shown(QStringLiteral("aboAppBar")));
    EXPECT_FALSE(shown(QStringLiteral("aboMenuButton")));
    EXPECT_EQ(item(QStringLiteral("aboSectionList"))->width(), 200);
    EXPECT_EQ(item(QStringLiteral("aboRightHeader"))->height(), 48);
    EXPECT_EQ(textOf(QStringLiteral("aboSectionHeader")), "ABO");
    EXPECT_EQ(item(QStringLiteral("aboSection_happy"))->height(), 48);
    EXPECT_EQ(item(QStringLiteral("aboSectionLabel_happy"))->property("color").value<QColor>(), QColor("#0694F5"));
    EXPECT_TRUE(shown(QStringLiteral("aboCalcHappy")));
    {
        // The rule under the header shows in the header's last pixel row, also at one pixel per point.
        QQuickItem* header = item(QStringLiteral("aboRightHeader"));
        const QImage shot = harness->grab();
        const qreal ratio = shot.devicePixelRatio();
        // The grabbed image is in device pixels, so scene points are multiplied by the ratio. The
        // mapped point is the header's lower edge, one row past its last pixel, hence the - 1: an
        // edge at 48 with ratio 1 reads row 47. Pure white would give a grey value of 255.
        const QPointF p = header->mapToScene({header->width() / 2, header->height()}) * ratio;
        EXPECT_LT(qGray(shot.pixel(qRound(p.x()), qRound(p.y()) - 1)), 250) << "no rule under the header";
    }
    shoot(QStringLiteral("abo-home-desktop-1280"));

    // The width is held between 150 and 420: 200 - 200 stops at 150, and 150 + 400 stops at 420.
    // The last drag counts from the width reached and not from where the pointer ended, so 420 -
    // 220 gives 200 again.
    dragSplitter(-200);
    EXPECT_EQ(item(QStringLiteral("aboSectionList"))->width(), 150);
    dragSplitter(400);
    EXPECT_EQ(item(QStringLiteral("aboSectionList"))->width(), 420);
    shoot(QStringLiteral("abo-home-desktop-wide-list"));
    dragSplitter(-220);
    EXPECT_EQ(item(QStringLiteral("aboSectionList"))->width(), 200);

    ASSERT_TRUE(click(QStringLiteral("aboSectionTap_Goal")));
    ASSERT_TRUE(appears(QStringLiteral("abo-section-Goal")));
    ASSERT_TRUE(appears(QStringLiteral("aboRow_1")));
    EXPECT_FALSE(shown(QStringLiteral("aboHappySection")));
    shoot(QStringLiteral("abo-home-desktop-goal"));

    ASSERT_TRUE(click(QStringLiteral("aboSectionTap_Wisdom")));
    ASSERT_TRUE(appears(QStringLiteral("abo-section-Wisdom")));
    // The former section's page is gone from the window, not merely hidden, so its state can't be
    // expected to survive a change of section.
    EXPECT_EQ(item(QStringLiteral("abo-section-Goal")), nullptr);

    ASSERT_TRUE(click(QStringLiteral("aboSectionTap_team")));
    ASSERT_TRUE(appears(QStringLiteral("teamTodoPage")));
    // The tiles' 200 ms fade has ended.
    EXPECT_TRUE(waitUntil([&] {
        // The colours are compared exactly, so a value from the middle of the fade doesn't pass:
        // the chosen tile must have its full colour and the one left must be fully transparent.
        return item(QStringLiteral("aboSection_team"))->property("color").value<QColor>() == QColor("#EDF4FF") &&
               item(QStringLiteral("aboSection_Wisdom"))->property("color").value<QColor>().alpha() == 0;
    }));
    shoot(QStringLiteral("abo-home-desktop-team"));

    // Below 900 the phone layout takes over; back above, the section and the width are as they were.
    ASSERT_TRUE(click(QStringLiteral("aboSectionTap_Goal")));
    // The harness sizes its root once; the app's page follows the window.
    harness->window()->resize(880, 800);
    harness->root()->setWidth(880);
    harness->settle();
    ASSERT_TRUE(appears(QStringLiteral("aboPhone")));
    EXPECT_FALSE(shown(QStringLiteral("aboDesktopPane")));
    // The section list with its team entry is gone in the phone layout, so the team is reached
    // through the button, which the wide layout does without.
    EXPECT_TRUE(shown(QStringLiteral("aboTeamButton")));
    shoot(QStringLiteral("abo-home-desktop-880"));
    harness->window()->resize(1280, 800);
    harness->root()->setWidth(1280);
    harness->settle();
    // Goal was chosen before the window shrank, so its return shows that the choice outlives the
    // change of layout.
    ASSERT_TRUE(appears(QStringLiteral("abo-section-Goal")));
}

TEST_F(AboHomeViewTest, DesktopErrorInsideTheHappinessSection)
{
    desktopStyle = true;
    abo.setUnavailable(true);
    ASSERT_NE(load(QSize(1000, 760)), nullptr);
    ASSERT_TRUE(appears(QStringLiteral("aboRetry")));
    // Unlike on the phone, where the menu button disappears with the error, the section list and
    // the header stay, so other sections remain within reach.
    EXPECT_TRUE(shown(QStringLiteral("aboDesktopError")));
    EXPECT_TRUE(shown(QStringLiteral("aboSectionList")));
    EXPECT_TRUE(shown(QStringLiteral("aboRightHeader")));
    shoot(QStringLiteral("abo-home-desktop-error"));
    abo.setUnavailable(false);
    // The results are added before the retry; otherwise the load would succeed with no values and
    // the ring would not appear.
    addResults();
    ASSERT_TRUE(click(QStringLiteral("aboRetry")));
    ASSERT_TRUE(appears(QStringLiteral("aboRing_value")));
}

} // namespace
