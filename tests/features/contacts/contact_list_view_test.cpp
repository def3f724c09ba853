/*
 * Shows the contact list page offscreen and works it with the mouse: pulling to sync, opening
 * sections, tapping and long-pressing rows. The page's services are fakes over the fixture's
 * fields, so a test sets `groups` before loading the page, or `afterSync` before a pull. The fake
 * refresh waits at a gate, swaps the groups and calls the page's change callback. Taps end in a
 * real router, whose stack the last test reads.
 */
#include "core/router/app_router.h"
#include "features/contacts/contact_list_page_state.h"
#include "features/main/app_wiring.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A key other than "center" or "group" gets the heading "Friends".
ContactGroup group(const QString& key, QList<ContactEntry> entries = {})
{
    return {key, key == "center" ? "Center Rooms" : key == "group" ? "Group Rooms" : "Friends", std::move(entries)};
}

// The contact list offscreen over a scripted contact controller.
struct ContactListViewTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    QList<ContactGroup> groups;
    QString error;
    std::function<void()> changed;
    int loads = 0;
    int syncs = 0;
    PauseGate syncGate;
    QList<ContactGroup> afterSync;
    // Held by pointer so that it can be built after the language is set and dropped in TearDown.
    std::unique_ptr<QmlHarness> harness;
    AppRouter* router = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        harness = std::make_unique<QmlHarness>(QSize(450, 845));
        router = AppRouter::installOn(harness->engine(), {[] { return true; }, {}});
        AppWiring wiring;
        wiring.contactList.groups = [this] { return groups; };
        wiring.contactList.error = [this] { return error; };
        wiring.contactList.listenContacts = [this](QObject* context, std::function<void()> onChange) {
            changed = onChange;
            return QObject::connect(context, &QObject::destroyed, [] {});
        };
        wiring.contactList.ensureLoaded = keptFake([this]() -> QCoro::Task<> {
            ++loads;
            co_return;
        });
        // The count goes up before the gate, so a test can see that a sync started while it is
        // still held.
        wiring.contactList.refresh = keptFake([this]() -> QCoro::Task<> {
            ++syncs;
            co_await syncGate.pass();
            groups = afterSync;
            // An empty std::function throws when called, so a refresh before the page has
            // registered its callback has to skip this.
            if (changed)
                changed();
        });
        AppWiring::install(harness->engine(), wiring);
    }
    // Destroys the page while the fields that its service lambdas read are still alive.
    void TearDown() override { harness.reset(); }

    QQuickItem* item(const QString& name) { return harness->findInWindow(name); }
    bool shown(const QString& name) { return QmlHarness::isVisible(item(name)); }
    QString textOf(const QString& name) { return QmlHarness::textOf(item(name)); }
    ContactListPageState* state() { return harness->root()->property("state").value<ContactListPageState*>(); }
    // Drags the list down from its top by dy pixels with the mouse.
    void pullDown(int dy)
    {
        // The way down is split into ten moves because a drag is recognised from movement and not
        // from a single jump. With dy 200 the pointer goes 20, 40, up to 200. Multiplying before
        // dividing keeps small distances exact: dy 20 gives steps of 2, and dy 5 still ends at 5.
        QQuickWindow* window = harness->window();
        const QPoint from(225, 200);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(window, from + QPoint(0, dy * step / 10), 16);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, dy), 16);
        harness->settle();
    }
};

TEST_F(ContactListViewTest, EmptyViewAndAPullRunsASyncWhoseIndicatorStaysUntilItEnds)
{
    ASSERT_NE(harness->loadType(QStringLiteral("ContactListPage")), nullptr);
    harness->settle();
    // Loading the page alone must ask for the contacts, and only once.
    ASSERT_TRUE(waitUntil([&] { return loads == 1; }));
    EXPECT_EQ(textOf("contactListTitle"), "Contacts");
    EXPECT_TRUE(shown("contactListEmpty"));
    EXPECT_EQ(textOf("contactListEmptyText"), "No contacts");
    EXPECT_FALSE(harness->grabTo(QStringLiteral("contact-list-empty")).isEmpty());

    // Set before the pull, since the fake refresh copies it as soon as the gate lets it through.
    afterSync = {group("center"), group("group"), group("friend", {{"bob", "Bob", {}, ContactEntryKind::friend_}})};
    // A closed gate keeps the sync running, so that the indicator can be seen; with it open the
    // refresh could finish within the pull.
    syncGate.close();
    pullDown(200);
    ASSERT_EQ(syncs, 1);
    EXPECT_TRUE(shown("contactListRefreshing"));
    syncGate.open();
    // The wait is on the page's state, as the sync ends in a coroutine; settle then lets the view
    // catch up before items are checked.
    ASSERT_TRUE(waitUntil([&] { return !state()->refreshing(); }));
    harness->settle();
    EXPECT_FALSE(shown("contactListRefreshing"));
    EXPECT_FALSE(shown("contactListEmpty"));
    EXPECT_EQ(textOf("contactName_bob"), "Bob");

    // A short drag is no pull.
    pullDown(20);
    // Twenty pixels stay below the distance that triggers a sync, so the count is still 1.
    EXPECT_EQ(syncs, 1);
}

// Only the friend section has an entry, so it alone starts open. An empty section can still be
// opened, and then shows "None" where its entries would be.
TEST_F(ContactListViewTest, EmptySectionsStartClosedAndOpenOnTapToNone)
{
    groups = {group("center"), group("group"), group("friend", {{"bob", "Bob", {}, ContactEntryKind::friend_}})};
    ASSERT_NE(harness->loadType(QStringLiteral("ContactListPage")), nullptr);
    harness->settle();
    EXPECT_FALSE(item("contactSection_center")->property("open").toBool());
    EXPECT_FALSE(item("contactSection_group")->property("open").toBool());
    EXPECT_TRUE(item("contactSection_friend")->property("open").toBool());
    EXPECT_FALSE(shown("contactNone_group"));
    ASSERT_TRUE(harness->clickItem(item("contactSection_group")));
    harness->settle();
    EXPECT_TRUE(shown("contactNone_group"));
    EXPECT_EQ(textOf("contactNone_group"), "None");
    EXPECT_FALSE(harness->grabTo(QStringLiteral("contact-list-sections")).isEmpty());
}

TEST_F(ContactListViewTest, TapsAndLongPressesRouteWithEveryValueEncoded)
{
    groups = {group("center", {{"the_center_1", "Centre", {}, ContactEntryKind::centerRoom}}),
              group("group", {{"a_group/1", "Our Group", {}, ContactEntryKind::groupRoom}}),
              group("friend", {{"bo b/x", "Bo B/X", {}, ContactEntryKind::friend_},
                               {"carol", "carol", {}, ContactEntryKind::friend_}})};
    ASSERT_NE(harness->loadType(QStringLiteral("ContactListPage")), nullptr);
    harness->settle();
    const int before = router->depth();
    ASSERT_TRUE(harness->clickItem(item("contactTap_the_center_1")));
    // A tap on this center room must not route anywhere, though a long press on it opens its info
    // in the cases below.
    EXPECT_EQ(router->depth(), before) << router->location().toStdString();

    // Ids and nicknames go into the address percent-encoded: "bo b/x" becomes "bo%20b%2Fx". A bare
    // slash would split the id into two path segments and the route would not match.
    const struct {
        const char* row;
        bool longPress;
        const char* location;
    } cases[] = {
        {"contactTap_bo b/x", false, "/chat/bo%20b%2Fx?nickname=Bo%20B%2FX"},
        {"contactTap_a_group/1", false, "/chat/a_group%2F1?nickname=Our%20Group"},
        {"contactTap_bo b/x", true, "/user-info/bo%20b%2Fx"},
        {"contactTap_the_center_1", true, "/room-info/the_center_1"},
        {"contactTap_a_group/1", true, "/room-info/a_group%2F1"},
    };
    for (const auto& c : cases) {
        QQuickItem* row = item(c.row);
        ASSERT_NE(row, nullptr) << c.row;
        // Taken anew for each case because the routes pile up and none is popped in between.
        const int depth = router->depth();
        if (c.longPress) {
            // The press-and-hold interval runs on the toolkit's own timer: held until the route comes.
            const QPoint at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
            QTest::mousePress(harness->window(), Qt::LeftButton, {}, at);
            // Released only after the route has come, since letting go early would make it a tap.
            // The limit of 3000 ms ends the wait if no route is pushed.
            EXPECT_TRUE(waitUntil([&] { return router->depth() > depth; }, 3000)) << c.row;
            QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, at);
        } else {
            ASSERT_TRUE(harness->clickItem(row));
        }
        harness->settle();
        // ASSERT because last() on an empty stack is not allowed.
        ASSERT_GE(router->stack().size(), 1) << c.row;
        EXPECT_EQ(router->stack().last().location, c.location) << c.row;
    }
}

} // namespace
