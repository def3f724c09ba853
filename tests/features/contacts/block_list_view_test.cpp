/*
 * Drives the block list page offscreen through one row's whole course: it is drawn, its button
 * asks for confirmation, and confirming leaves the list empty. The page reaches no server, since
 * SetUp installs fakes for its services before the test loads the page type. The fakes and the
 * test share the `blocked` and `unblocked` lists, so an unblock changes what the next read of the
 * names returns.
 */
#include "features/contacts/block_list_page_state.h"
#include "features/main/app_wiring.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/dialog_look.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"

#include <gtest/gtest.h>

namespace {

struct BlockListViewTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    QStringList blocked{QStringLiteral("amy")};
    QStringList unblocked;
    QmlHarness harness;

    void SetUp() override
    {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        AppWiring wiring;
        wiring.blockList.blockedUsers = [this] { return blocked; };
        // This coroutine lambda captures nothing and takes its name by value, so unlike the next
        // one it needs no keptFake around it.
        wiring.blockList.userOf = [](QString name) -> QCoro::Task<std::optional<User>> {
            User user;
            user.username = name;
            user.nickname = QStringLiteral("Amy Adams");
            co_return user;
        };
        // A coroutine reads its captures from the lambda object, not from its own frame, so that
        // object has to outlive a suspended call.
        wiring.blockList.unblock = keptFake([this](QString name) -> QCoro::Task<> {
            blocked.removeAll(name);
            unblocked << name;
            co_return;
        });
        AppWiring::install(harness.engine(), wiring);
    }

    QString textOf(const QString& name) { return QmlHarness::textOf(QmlHarness::findInTree(harness.root(), name)); }
    bool shown(const QString& name) { return QmlHarness::isVisible(harness.findInWindow(name)); }
};

TEST_F(BlockListViewTest, RowsLetterAvatarAndUnblockingTheLastName)
{
    ASSERT_NE(harness.loadType(QStringLiteral("BlockListPage")), nullptr);
    harness.settle();
    EXPECT_EQ(textOf(QStringLiteral("blockListTitle")), "Blocked Users");
    // The nickname arrives through the userOf coroutine, hence the wait; seeing it instead of
    // "amy" shows that the profile was used.
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("blockName_amy")) == "Amy Adams"; }));
    // userOf sets no avatar, so the letter has to stand in for the picture.
    EXPECT_TRUE(shown(QStringLiteral("blockLetter_amy")));
    EXPECT_FALSE(shown(QStringLiteral("blockAvatar_amy")));
    EXPECT_FALSE(shown(QStringLiteral("blockListEmpty")));
    harness.settle();
    EXPECT_FALSE(harness.grabTo(QStringLiteral("block-list-rows")).isEmpty());

    ASSERT_TRUE(harness.clickItem(QmlHarness::findInTree(harness.root(), QStringLiteral("blockUnblock_amy"))));
    harness.settle();
    ASSERT_TRUE(shown(QStringLiteral("unblockConfirm")));
    EXPECT_TRUE(shown(QStringLiteral("unblockCancel")));
    expectAppDialogLook(harness, harness.findInWindow(QStringLiteral("unblockTitle")),
                        harness.findInWindow(QStringLiteral("unblockText")),
                        harness.findInWindow(QStringLiteral("unblockCancel")),
                        harness.findInWindow(QStringLiteral("unblockConfirm")));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("block-list-confirm")).isEmpty());
    ASSERT_TRUE(harness.clickItem(harness.findInWindow(QStringLiteral("unblockConfirm"))));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("blockListEmpty")); }));
    harness.settle();
    EXPECT_EQ(unblocked, QStringList{"amy"});
    EXPECT_EQ(textOf(QStringLiteral("blockListEmpty")), "No blocked users");
    EXPECT_TRUE(shown(QStringLiteral("blockListSnackBar")));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("block-list-empty")).isEmpty());
}

} // namespace
