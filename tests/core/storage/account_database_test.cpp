/*
 * Tests the per-account database store on real files in the fixture's folder. A use() opens the
 * file of the account set at that moment and closes the one opened before. The fixture's count of
 * open connections is the common yardstick, as it exposes a handle left behind by a switch, by
 * overlapping calls or by a refused name.
 */
#include "core/storage/account_database.h"
#include "core/storage/db_error.h"

#include "support/account_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const DbSchema kSchema{.version = 1, .onCreate = {"CREATE TABLE t (k TEXT PRIMARY KEY)"}};

struct AccountDatabaseTest : ::testing::Test {
    AccountFixture fixture;
    AccountDatabase store{QStringLiteral("notes.db"), kSchema};

    void TearDown() override
    {
        // Closing here, while the fixture still exists, lets each test end at zero connections, so
        // a leak shows up in the test that caused it.
        runVoidTask(store.close());
        EXPECT_EQ(AccountFixture::openConnections(), 0);
    }
    Database use() { return *runTask(store.use()); }
};

} // namespace

TEST_F(AccountDatabaseTest, AnAccountOrRegionSwitchMovesToTheMembersOwnFile)
{
    fixture.setAccount("alice");
    runTask(use().insertOrReplace("t", {{"k", "alice's"}}));
    EXPECT_EQ(store.openPath(), fixture.dbFile("tavenor_alice_notes.db"));

    fixture.setAccount("bob");
    Database bob = use();
    EXPECT_EQ(store.openPath(), fixture.dbFile("tavenor_bob_notes.db"));
    EXPECT_TRUE(runTask(bob.query("SELECT * FROM t"))->isEmpty());
    EXPECT_EQ(AccountFixture::openConnections(), 1) << "alice's file was closed";

    // Same user name, other region: the file prefix changes from tavenor to skelby, which keeps
    // the two accounts' data apart.
    fixture.setAccount("bob", "Overseas");
    use();
    EXPECT_EQ(store.openPath(), fixture.dbFile("skelby_bob_notes.db"));

    fixture.setAccount("alice");
    // The row written at the start is still there, so switching away closed the file without
    // clearing it.
    EXPECT_EQ(runTask(use().query("SELECT * FROM t"))->size(), 1);
    EXPECT_EQ(AccountFixture::openConnections(), 1);
}

TEST_F(AccountDatabaseTest, ConcurrentUsesLeaveOneConnection)
{
    fixture.setAccount("alice");
    // All three are requested before the first result is waited for, so they overlap and must end
    // up sharing one connection.
    auto first = store.use();
    auto second = store.use();
    auto third = store.use();
    const Database a = *runTask(std::move(first));
    const Database b = *runTask(std::move(second));
    const Database c = *runTask(std::move(third));
    EXPECT_EQ(AccountFixture::openConnections(), 1);
    runVoidTask(store.close());
    EXPECT_EQ(AccountFixture::openConnections(), 0) << "no second handle keeps the file open";

    // A switch while the first open is under way ends on the new member's file alone.
    auto alice = store.use();
    fixture.setAccount("bob");
    auto bob = store.use();
    runTask(std::move(alice));
    runTask(std::move(bob));
    EXPECT_EQ(store.openPath(), fixture.dbFile("tavenor_bob_notes.db"));
    EXPECT_EQ(AccountFixture::openConnections(), 1);
}

TEST_F(AccountDatabaseTest, RefusesAUserNameThatWouldLeaveTheFolder)
{
    for (const QString& user : {QString("../evil"), QString("a/b"), QString("..")}) {
        fixture.setAccount(user);
        EXPECT_THROW(runTask(store.use()), DbError) << user.toStdString();
    }
    EXPECT_EQ(AccountFixture::openConnections(), 0);
    // This is the name that replacing the slash with an underscore would give; the user name has
    // to be refused, not rewritten.
    EXPECT_FALSE(QFile::exists(fixture.dir.filePath("tavenor_.._evil_notes.db")));
    EXPECT_EQ(QDir(fixture.dataPath()).entryList(QDir::Files), QStringList());
}
