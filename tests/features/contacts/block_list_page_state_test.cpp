/*
 * Drives the blocked users' page state against a fake list whose look-ups and unblocks can be held
 * at gates, so a test can look at the page while a call is still under way. The rows come from the
 * stored names at once and are filled in when the member look-ups end. An unblock shortens the
 * same list that the page reads again afterwards. Time is fake as well, which lets the snack bar
 * run out without waiting.
 */
#include "features/contacts/block_list_page_state.h"

#include "core/config/app_config.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/kept_fake.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Roles = BlockedUserListModel::Role;

// The blocked list, member records and unblocks of one test; look-ups and unblocks wait at gates.
struct FakeBlockList {
    // Read by the page and shortened by the fake unblock, so a reload shows the effect of an
    // unblock.
    QStringList blocked;
    QHash<QString, User> users;
    QStringList lookedUp;
    QStringList unblocked;
    PauseGate lookups;
    PauseGate unblocks;

    BlockListServices services()
    {
        BlockListServices s;
        s.blockedUsers = [this] { return blocked; };
        // The name is noted before the gate, so lookedUp counts look-ups begun, not ended. The
        // captured pointer lives in the lambda and not in the coroutine's frame, so the lambda
        // must outlive a call held at the gate.
        s.userOf = keptFake([this](QString name) -> QCoro::Task<std::optional<User>> {
            lookedUp << name;
            co_await lookups.pass();
            if (name == QLatin1String("broken"))
                throw std::runtime_error("server down");
            if (!users.contains(name))
                co_return std::nullopt;
            co_return users.value(name);
        });
        s.unblock = keptFake([this](QString name) -> QCoro::Task<> {
            // The list changes only past the gate; while it is closed the name is still blocked.
            co_await unblocks.pass();
            blocked.removeAll(name);
            unblocked << name;
        });
        return s;
    }
};

User userOf(const QString& name, const QString& nickname, const QString& avatar)
{
    User u;
    u.username = name;
    u.nickname = nickname;
    u.avatar = avatar;
    return u;
}

struct BlockListPageStateTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    FakeBlockList fake;

    void SetUp() override
    {
        run(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), QStringLiteral("127.0.0.9")));
        // One name per case: a full record, a blank nickname, a look-up that throws, and an empty
        // name without a record. They are unsorted on purpose of the order check: zoe stays ahead
        // of amy.
        fake.blocked = {QStringLiteral("zoe"), QStringLiteral("amy"), QStringLiteral("broken"), QStringLiteral("")};
        fake.users.insert(QStringLiteral("zoe"), userOf("zoe", "  Zoe Z ", "/a/zoe.jpg"));
        fake.users.insert(QStringLiteral("amy"), userOf("amy", "   ", ""));
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    static void run(QCoro::Task<> task) { ASSERT_TRUE(runVoidTask(std::move(task))); }

    static QVariant cell(BlockListPageState& state, int row, int role)
    {
        return state.rows()->data(state.rows()->index(row), role);
    }
};

TEST_F(BlockListPageStateTest, RowsAsStoredWithLettersUntilTheLookUpEnds)
{
    // Closed before the state exists, so not even the first look-up can end early.
    fake.lookups.close();
    BlockListPageState state(fake.services());
    ASSERT_EQ(state.rows()->names(), fake.blocked);
    EXPECT_FALSE(state.empty());
    EXPECT_EQ(cell(state, 0, Roles::DisplayNameRole), "zoe");
    EXPECT_EQ(cell(state, 0, Roles::AvatarUrlRole), "");
    EXPECT_EQ(cell(state, 0, Roles::LetterRole), "Z");
    EXPECT_EQ(cell(state, 3, Roles::LetterRole), "?");

    // Every row asks twice (name and avatar) and is built again: one look-up per name all the same.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < 4; ++row) {
            cell(state, row, Roles::DisplayNameRole);
            cell(state, row, Roles::AvatarUrlRole);
        }
    }
    // The two passes read 16 cells, yet only four look-ups wait, the empty name's among them.
    ASSERT_TRUE(waitUntil([&] { return fake.lookups.held() == 4; }));
    EXPECT_EQ(fake.lookedUp.size(), 4);

    fake.lookups.open();
    // The nickname is stored as "  Zoe Z ", so this also shows that the spaces around it are cut.
    ASSERT_TRUE(waitUntil([&] { return cell(state, 0, Roles::DisplayNameRole) == "Zoe Z"; }));
    EXPECT_TRUE(cell(state, 0, Roles::AvatarUrlRole)
                    .toString()
                    .startsWith(AppConfig::imagesUrl(QStringLiteral("127.0.0.9")) + QStringLiteral("/a/zoe.jpg")));
    // A blank nickname, a failed look-up and an unknown member show the user name and the letter.
    EXPECT_EQ(cell(state, 1, Roles::DisplayNameRole), "amy");
    EXPECT_EQ(cell(state, 1, Roles::AvatarUrlRole), "");
    EXPECT_EQ(cell(state, 1, Roles::LetterRole), "A");
    EXPECT_EQ(cell(state, 2, Roles::DisplayNameRole), "broken");
    // Reading the rows after the failed look-up did not ask for any name again.
    EXPECT_EQ(fake.lookedUp.size(), 4);
}

TEST_F(BlockListPageStateTest, ConfirmedUnblockReloadsAndShowsTheSnackBar)
{
    run(AppPrefs::setLanguage(QStringLiteral("en")));
    BlockListPageState state(fake.services());
    state.askUnblock(QStringLiteral("amy"));
    EXPECT_EQ(state.confirming(), "amy");
    state.answerUnblock(false);
    EXPECT_EQ(state.confirming(), "");
    state.askUnblock(QStringLiteral("amy"));
    state.answerUnblock(true);
    ASSERT_TRUE(waitUntil([&] { return state.snackBarText() == "Unblocked."; }));
    // Exactly one entry: the question answered with no before it unblocked nobody.
    EXPECT_EQ(fake.unblocked, QStringList{"amy"});
    EXPECT_EQ(state.rows()->names(), (QStringList{"zoe", "broken", ""}));
    clock.advance(BlockListPageState::kSnackBarMs);
    EXPECT_EQ(state.snackBarText(), "");
}

TEST_F(BlockListPageStateTest, UnblockingTheLastNameLeavesTheEmptyList)
{
    fake.blocked = {QStringLiteral("zoe")};
    BlockListPageState state(fake.services());
    // Goes past the question and waits for the whole task, so the reload is over when the list is
    // checked.
    run(state.unblock(QStringLiteral("zoe")));
    EXPECT_TRUE(state.empty());
}

TEST_F(BlockListPageStateTest, APageClosedDuringTheUnblockIsNotTouchedButTheUnblockEnds)
{
    fake.unblocks.close();
    auto* state = new BlockListPageState(fake.services());
    QPointer<BlockListPageState> alive(state);
    state->askUnblock(QStringLiteral("zoe"));
    state->answerUnblock(true);
    // Checked without waiting: the unblock has to reach the gate within answerUnblock() itself.
    ASSERT_EQ(fake.unblocks.held(), 1);
    // The page goes while its unblock is suspended; what runs after the gate opens must finish the
    // unblock without using the deleted state.
    delete state;
    fake.unblocks.open();
    EXPECT_EQ(fake.unblocked, QStringList{"zoe"});
    EXPECT_TRUE(alive.isNull());
}

} // namespace
