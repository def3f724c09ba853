/*
 * Tests the contact list's page state without a view: which sections are open, how many rows
 * result, and what a pull shows while it runs and after it fails. The services are lambdas over
 * the fixture's `groups` and `error`. A test plays the controller by changing these and calling
 * `changed`, the callback the page registers.
 */
#include "features/contacts/contact_list_page_state.h"

#include "support/account_fixture.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <gtest/gtest.h>

namespace {

const ContactEntry kBob{"bob", "Bob", {}, ContactEntryKind::friend_};
const ContactEntry kWalkers{"walkers_group", "Walkers", {}, ContactEntryKind::groupRoom};

struct ContactListPageStateTest : ::testing::Test {
    AccountFixture account;
    QList<ContactGroup> groups;
    QString error;
    std::function<void()> changed;
    PauseGate syncGate;
    bool syncFails = false;

    void SetUp() override { ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en")))); }

    ContactListServices services()
    {
        ContactListServices s;
        s.groups = [this] { return groups; };
        s.error = [this] { return error; };
        // Keeps the page's callback for the test to call. The connection returned does nothing,
        // but gives the page a real one to hold.
        s.listenContacts = [this](QObject* context, std::function<void()> onChange) {
            changed = onChange;
            return QObject::connect(context, &QObject::destroyed, [] {});
        };
        s.refresh = keptFake([this]() -> QCoro::Task<> {
            co_await syncGate.pass();
            if (syncFails) {
                // The text is set before the throw, because the page shows what `error` returns
                // and not the exception's message.
                error = QStringLiteral("Network unavailable");
                throw std::runtime_error("sync failed");
            }
        });
        return s;
    }
    static QList<ContactGroup> sections(QList<ContactEntry> rooms, QList<ContactEntry> friends)
    {
        return {
            {"center", "Center", {}}, {"group", "Groups", std::move(rooms)}, {"friend", "Friends", std::move(friends)}};
    }
};

// Sections with entries start open and empty ones closed. A change applies that rule again, which
// undoes the member's own toggle of "group".
TEST_F(ContactListPageStateTest, ASectionTheMemberClosedOpensAgainAtTheNextChangeButAnEmptyOneStaysClosed)
{
    groups = sections({kWalkers}, {kBob});
    ContactListPageState page(services());
    page.start();
    EXPECT_FALSE(page.isExpanded("center"));
    EXPECT_TRUE(page.isExpanded("group"));
    page.toggle("group");
    page.toggle("center");
    EXPECT_FALSE(page.isExpanded("group"));
    EXPECT_TRUE(page.isExpanded("center"));
    page.toggle("center");

    changed();
    EXPECT_TRUE(page.isExpanded("group"));
    EXPECT_FALSE(page.isExpanded("center"));
    // Headings of all three, the entries of the open ones.
    EXPECT_EQ(page.rows()->count(), 3 + 1 + 1);
}

TEST_F(ContactListPageStateTest, AFailedSyncOnAnEmptyListShowsItsTextAndEndsTheIndicator)
{
    groups = sections({}, {});
    ContactListPageState page(services());
    page.start();
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(page.emptyText(), "No contacts");
    syncFails = true;
    // The gate must be closed before the pull, or the sync could end before `refreshing` is looked
    // at.
    syncGate.close();
    page.pull();
    page.pull(); // one sync at a time
    EXPECT_TRUE(page.refreshing());
    // One held call after two pulls shows that the second was ignored, not queued.
    EXPECT_EQ(syncGate.held(), 1);
    syncGate.open();
    ASSERT_TRUE(waitUntil([&] { return !page.refreshing(); }));
    EXPECT_EQ(page.emptyText(), "Network unavailable");
}

} // namespace
