/*
 * Moves one member's rows from old shared database files into that member's own files, and checks
 * what is copied, when a copy waits and that it is not repeated. The fixture lays down three old
 * files; a test then creates the account tables it needs, migrates, and reads both sides back
 * through short-lived connections. Progress is kept in a preference and in mark files, with
 * separate marks for single copies, so one copy can wait while others are done.
 */
#include "core/storage/db_migrator.h"

#include "core/storage/account_database.h"

#include "support/account_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The shared files of an earlier build, and the per-account tables as their stores create them.
struct DbMigratorTest : ::testing::Test {
    AccountFixture fixture;

    void SetUp() override
    {
        // The account has to be set before migrating: it decides whose rows are taken and which
        // files receive them.
        fixture.setAccount("alice");
        // Two of the three rows are alice's, and old_only has no counterpart in the account table.
        makeFile("skelby_chat.db",
                 {"CREATE TABLE chat_msg (id INTEGER PRIMARY KEY, whos TEXT, body TEXT, old_only TEXT)",
                  "INSERT INTO chat_msg VALUES (1, 'alice', 'hi', 'x')",
                  "INSERT INTO chat_msg VALUES (2, 'alice', 'there', 'x')",
                  "INSERT INTO chat_msg VALUES (3, 'bob', 'not yours', 'x')"});
        // The owner column differs by table: username in friend, whos in room. Here too bob's row
        // must stay behind.
        makeFile("skelby_contact.db",
                 {"CREATE TABLE friend (username TEXT, friend TEXT, note TEXT, legacy_flag INTEGER, "
                  "PRIMARY KEY (username, friend))",
                  "INSERT INTO friend VALUES ('alice', 'carol', 'n1', 1)",
                  "INSERT INTO friend VALUES ('bob', 'dave', 'n2', 1)",
                  "CREATE TABLE room (name TEXT PRIMARY KEY, whos TEXT)",
                  "INSERT INTO room VALUES ('x-group', 'alice')"});
        makeFile("skelby_story.db", {"CREATE TABLE story (id INTEGER PRIMARY KEY, username TEXT, text TEXT)",
                                     "INSERT INTO story VALUES (7, 'alice', 'a day')"});
    }
    void TearDown() override { EXPECT_EQ(AccountFixture::openConnections(), 0); }

    // Opens without a schema and runs the statements on whatever the file already holds, so a
    // second call with the same name adds to it. The connection is closed before returning, so
    // none is left for the migration to share.
    void makeFile(const QString& name, const QStringList& statements)
    {
        Database db = *runTask(Database::open(fixture.dbFile(name)));
        for (const QString& sql : statements)
            runTask(db.execute(sql));
        runVoidTask(db.close());
    }
    // Compared with the old tables, old_only and legacy_flag are gone and remark is new, so a
    // plain copy of all columns would not fit. With withChat false, the chat copy finds no target
    // table.
    void makeAccountTables(bool withChat = true)
    {
        if (withChat)
            makeFile("tavenor_alice_chat.db", {"CREATE TABLE chat_msg (id INTEGER PRIMARY KEY, whos TEXT, body TEXT)"});
        makeFile("tavenor_alice_contact.db",
                 {"CREATE TABLE friend (username TEXT, friend TEXT, note TEXT, remark TEXT DEFAULT 'none', "
                  "PRIMARY KEY (username, friend))",
                  "CREATE TABLE room (name TEXT PRIMARY KEY, whos TEXT)"});
        makeFile("tavenor_alice_story.db", {"CREATE TABLE story (id INTEGER PRIMARY KEY, username TEXT, text TEXT)"});
    }
    QList<QVariantMap> rows(const QString& file, const QString& sql)
    {
        Database db = *runTask(Database::open(fixture.dbFile(file)));
        auto result = *runTask(db.query(sql));
        runVoidTask(db.close());
        return result;
    }
    // Success is expected even when a copy has to wait; marked() tells the two apart. ASSERT_TRUE
    // leaves just this helper, so the calling test goes on after a failure.
    void migrate() { ASSERT_TRUE(runVoidTask(DbMigrator::migrateIfNeeded())); }
    // Done means both the preference and the file. The preference goes with a log-out, while the
    // file is what remains to stop a second migration.
    bool marked() const
    {
        return AppPrefs::value("db_migrated_v1_alice").toBool() && QFile::exists(DbMigrator::markPath("alice"));
    }
};

} // namespace

TEST_F(DbMigratorTest, CopiesTheMembersOwnRowsOverTheColumnsBothTablesHave)
{
    makeAccountTables();
    migrate();

    // Rows 1 and 2 are alice's; row 3 belongs to bob, so two are expected.
    const auto chat = rows("tavenor_alice_chat.db", "SELECT * FROM chat_msg ORDER BY id");
    ASSERT_EQ(chat.size(), 2);
    EXPECT_EQ(chat[1].value("body").toString(), "there");
    EXPECT_FALSE(chat[0].contains("old_only"));

    const auto friends = rows("tavenor_alice_contact.db", "SELECT * FROM friend");
    ASSERT_EQ(friends.size(), 1);
    EXPECT_EQ(friends[0].value("friend").toString(), "carol");
    EXPECT_EQ(friends[0].value("remark").toString(), "none") << "a new column takes its default";
    EXPECT_FALSE(friends[0].contains("legacy_flag"));
    EXPECT_EQ(rows("tavenor_alice_contact.db", "SELECT * FROM room").size(), 1);
    EXPECT_EQ(rows("tavenor_alice_story.db", "SELECT * FROM story").size(), 1);
    EXPECT_TRUE(marked());
    EXPECT_EQ(rows("skelby_chat.db", "SELECT * FROM chat_msg").size(), 3) << "the old file is left as it was";
}

TEST_F(DbMigratorTest, RunsOnceAndOnlyOnceEvenAfterALogOut)
{
    makeAccountTables();
    migrate();
    {
        // A change made after the migration, which a second run has to leave alone.
        Database db = *runTask(Database::open(fixture.dbFile("tavenor_alice_chat.db")));
        runTask(db.execute("UPDATE chat_msg SET body = 'edited since' WHERE id = 1"));
        runVoidTask(db.close());
    }
    // A log-out removes the account preferences; signing in again must not copy the old rows over newer ones.
    runVoidTask(AppPrefs::logout());
    fixture.setAccount("alice");
    migrate();
    EXPECT_EQ(rows("tavenor_alice_chat.db", "SELECT body FROM chat_msg WHERE id = 1").first().value("body"),
              "edited since");
}

// The chat store has not created its table yet: that copy waits; the others are done once and never repeated, so
// a row deleted since does not come back.
TEST_F(DbMigratorTest, ACopyWhoseTargetIsMissingWaitsWithoutTouchingTheOthers)
{
    // The chat table is left out, while the contact and story tables are ready.
    makeAccountTables(false);
    migrate();
    EXPECT_FALSE(marked());
    // The marks are kept per copy: story has one after this run, chat does not, and so the
    // migration as a whole is not marked.
    EXPECT_FALSE(QFile::exists(DbMigrator::copyMarkPath("alice", "chat")));
    EXPECT_TRUE(QFile::exists(DbMigrator::copyMarkPath("alice", "story")));
    EXPECT_EQ(rows("tavenor_alice_story.db", "SELECT * FROM story").size(), 1) << "the later copies still ran";
    {
        Database db = *runTask(Database::open(fixture.dbFile("tavenor_alice_story.db")));
        // Row 7 is still in the old file, so running the story copy again would bring it back.
        runTask(db.execute("DELETE FROM story WHERE id = 7"));
        runVoidTask(db.close());
    }

    // Now the waiting copy has its target. The next run brings over alice's two chat rows and
    // completes the marks.
    makeFile("tavenor_alice_chat.db", {"CREATE TABLE chat_msg (id INTEGER PRIMARY KEY, whos TEXT, body TEXT)"});
    migrate();
    EXPECT_TRUE(marked());
    EXPECT_EQ(rows("tavenor_alice_chat.db", "SELECT * FROM chat_msg").size(), 2);
    EXPECT_TRUE(rows("tavenor_alice_story.db", "SELECT * FROM story").isEmpty()) << "the deleted row came back";
}

TEST_F(DbMigratorTest, ARowAlreadyInTheAccountFileIsKept)
{
    makeAccountTables();
    // Takes id 1 before the migration. The old row 1 with 'hi' has to give way, while row 2 still
    // comes over, which makes two rows.
    makeFile("tavenor_alice_chat.db", {"INSERT INTO chat_msg VALUES (1, 'alice', 'newer')"});
    migrate();
    const auto chat = rows("tavenor_alice_chat.db", "SELECT body FROM chat_msg ORDER BY id");
    ASSERT_EQ(chat.size(), 2);
    EXPECT_EQ(chat[0].value("body").toString(), "newer");
}

TEST_F(DbMigratorTest, NothingOfTheMemberOpensOnlyTheContactFile)
{
    // No old file has a row for this member and no account table exists, yet the migration counts
    // as done instead of waiting for tables.
    fixture.setAccount("erin");
    migrate();
    EXPECT_FALSE(QFile::exists(fixture.dbFile("tavenor_erin_chat.db")));
    EXPECT_FALSE(QFile::exists(fixture.dbFile("tavenor_erin_story.db")));
    EXPECT_TRUE(QFile::exists(fixture.dbFile("tavenor_erin_contact.db")));
    EXPECT_TRUE(AppPrefs::value("db_migrated_v1_erin").toBool());
}

TEST_F(DbMigratorTest, ASignedOutStartOrAMissingOldFileCopiesNothing)
{
    fixture.setAccount("");
    migrate();
    // With an empty account name the preference key would end after the underscore; no such mark
    // may be written.
    EXPECT_FALSE(AppPrefs::value("db_migrated_v1_").isValid());
    EXPECT_EQ(QDir(fixture.dataPath()).entryList({"tavenor_*"}, QDir::Files), QStringList());

    for (const char* name : {"skelby_chat.db", "skelby_contact.db", "skelby_story.db"})
        QFile::remove(fixture.dbFile(name));
    // Plain text takes the place of the old chat file while the other two are missing, so one run
    // covers both the unreadable and the absent case.
    QFile junk(fixture.dbFile("skelby_chat.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, but long enough to look like a file of some size.............");
    junk.close();
    fixture.setAccount("alice");
    migrate();
    EXPECT_TRUE(marked()) << "no old file, or one that cannot be read, counts as done";
}

TEST_F(DbMigratorTest, SharesTheStoresConnectionAndLeavesItOpen)
{
    makeAccountTables(false);
    // The store creates the chat table itself through this schema, which is why makeAccountTables
    // left it out.
    const DbSchema chatSchema{.version = 3,
                              .onCreate = {"CREATE TABLE chat_msg (id INTEGER PRIMARY KEY, whos TEXT, body TEXT)"}};
    AccountDatabase chatStore(QStringLiteral("chat.db"), chatSchema, kChatDbOptions);
    const Database store = *runTask(chatStore.use());
    migrate();
    // The contact and story files were closed again, so the one connection left is the store's.
    EXPECT_EQ(AccountFixture::openConnections(), 1) << "the copy went through the store's own connection";
    EXPECT_EQ(runTask(store.query("SELECT * FROM chat_msg"))->size(), 2) << "and did not close it";
    // The store's journal mode is still in force after the migration has used the same file.
    EXPECT_EQ(runTask(store.query("PRAGMA journal_mode"))->first().first().toString(), "wal");
    // Closed here because TearDown expects no open connection.
    runVoidTask(chatStore.close());
}
