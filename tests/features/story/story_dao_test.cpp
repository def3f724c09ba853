/*
 * Exercises the story list and the queue of pending stories against real SQLite files, one file
 * per signed-in account. The fixture signs in an account, each test drives the two DAO singletons
 * through blocking task calls, and a second connection reads the file where its schema or raw
 * content matters. Both DAOs work on one shared connection, which opens on first use, follows the
 * account and has to be closed before the next test starts. The tests cover creating and upgrading
 * files, listing order, deletion, queue state, switching accounts and replacing a member's whole
 * list.
 */
#include "features/story/story_dao.h"
#include "features/story/story_pending_dao.h"

#include "core/storage/db_error.h"

#include "support/account_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The DAOs are singletons that outlive each test, so the fixture holds only references and
// TearDown has to release what they opened. The test account is "me" unless a test switches it.
struct StoryDaoTest : ::testing::Test {
    AccountFixture fixture;
    StoryDao& dao = StoryDao::instance();
    StoryPendingDao& pending = StoryPendingDao::instance();

    void SetUp() override { fixture.setAccount("me"); }
    void TearDown() override
    {
        runVoidTask(dao.close());
        // Closing the story DAO alone must bring the count to zero, which also shows that the
        // pending DAO holds no connection of its own.
        EXPECT_EQ(AccountFixture::openConnections(), 0);
    }

    QString file(const QString& user = "me") const { return fixture.dbFile("tavenor_" + user + "_story.db"); }

    // Reads through its own connection, so it sees what reached the file rather than what the DAO
    // reports. That connection is closed before returning, or the connection counts checked
    // elsewhere would be off by one.
    QList<QVariantMap> rows(const QString& sql, const QString& user = "me")
    {
        Database db = *runTask(Database::open(file(user)));
        auto result = *runTask(db.query(sql));
        runVoidTask(db.close());
        return result;
    }
    // SQLite adds objects of its own, such as sqlite_sequence for AUTOINCREMENT and an automatic
    // index for a UNIQUE column. They are filtered out, and the sort by name lets callers compare
    // against a fixed list.
    QStringList names(const QString& type)
    {
        QStringList out;
        for (const QVariantMap& row : rows("SELECT name FROM sqlite_master WHERE type = '" + type +
                                           "' AND name "
                                           "NOT LIKE 'sqlite_%' ORDER BY name"))
            out << row.value("name").toString();
        return out;
    }

    static StoryItem story(const QString& user, qint64 storyId, const QString& time, const QString& content = "c")
    {
        StoryItem s;
        s.id = 99; // never written
        s.storyId = storyId;
        s.username = user;
        s.content = content;
        s.storyTime = time;
        s.photos = "story/photo/a.jpg";
        return s;
    }
    static StoryPendingItem queued(const QString& pendingId, qint64 state = StoryPendingItem::kWaiting)
    {
        StoryPendingItem p;
        p.pendingId = pendingId;
        p.username = "me";
        p.content = "q";
        p.storyTime = "20240101000000";
        p.images = {"/tmp/0.jpg", "story/photo/b.jpg"};
        p.state = state;
        return p;
    }
};

} // namespace

TEST_F(StoryDaoTest, ANewFileGetsBothTablesBothIndexesAndVersionThree)
{
    // This read is the first use of the DAO, so it is what opens and creates the file. The checks
    // below depend on it having run.
    EXPECT_TRUE(runTask(dao.getAllStory("me"))->isEmpty());
    EXPECT_EQ(dao.openPath(), file());
    EXPECT_EQ(names("table"), QStringList({"story", "story_pending"}));
    EXPECT_EQ(names("index"), QStringList({"idx_story_username", "idx_story_username_time"}));
    EXPECT_EQ(rows("PRAGMA user_version").first().first().toInt(), 3);
}

// Files as earlier builds left them, and the empty file the one-time copy of older stories may leave behind.
TEST_F(StoryDaoTest, OpensEveryOlderFileKeepingItsStories)
{
    const QString storyV1 = "CREATE TABLE story (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL, "
                            "story_id INTEGER NOT NULL, content TEXT, story_time TEXT, photos TEXT, "
                            "create_time TEXT, edit_time TEXT)";
    // Version 2 differs from version 1 only by the name column. The replacement edits a temporary
    // copy, since replace() changes the string it is called on.
    const QString storyV2 = QString(storyV1).replace("story_id INTEGER NOT NULL,", "story_id INTEGER NOT NULL, "
                                                                                   "name TEXT,");
    const QString index = "CREATE INDEX idx_story_username ON story (username)";
    const QString oldRow = "INSERT INTO story (username, story_id, content, story_time) VALUES "
                           "('me', 5, 'old', '20200101000000')";
    const QString pendingV3 = "CREATE TABLE story_pending (id INTEGER PRIMARY KEY AUTOINCREMENT, pending_id TEXT "
                              "UNIQUE NOT NULL, username TEXT NOT NULL, story_id INTEGER NOT NULL DEFAULT 0, content "
                              "TEXT, story_time TEXT, create_time TEXT, edit_time TEXT, images TEXT, retry_count "
                              "INTEGER NOT NULL DEFAULT 0, state INTEGER NOT NULL DEFAULT 0, create_time_db TEXT)";
    // One starting file: its statements run in order, then its version number is stamped. Version
    // 0 stands for a file of zero bytes, which SQLite accepts as an empty database.
    struct Case {
        const char* name;
        int version;
        QStringList statements;
        bool hasOldRow;
    };
    const std::vector<Case> cases{
        {"version 1", 1, {storyV1, index, oldRow}, true},
        {"version 2", 2, {storyV2, index, oldRow}, true},
        {"version 3 of an earlier build", 3, {storyV2, index, pendingV3, oldRow}, true},
        {"empty file", 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection from the previous case must be gone before its file is removed, so that
        // the next DAO call opens the newly prepared file.
        runVoidTask(dao.close());
        QFile::remove(file());
        if (c.version == 0) {
            QFile empty(file());
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        } else {
            Database db = *runTask(Database::open(file()));
            for (const QString& sql : c.statements)
                runTask(db.execute(sql));
            runTask(db.execute(QString("PRAGMA user_version = %1").arg(c.version)));
            runVoidTask(db.close());
        }
        // First DAO call on the prepared file, so any upgrade happens here. The new story is from
        // 2021 and the old row from 2020, which puts the new one first in the list.
        runVoidTask(dao.saveStory(story("me", 6, "20210101000000", "new")));
        const QList<StoryItem> all = *runTask(dao.getAllStory("me"));
        ASSERT_EQ(all.size(), c.hasOldRow ? 2 : 1);
        EXPECT_EQ(all.first().content, "new");
        if (c.hasOldRow) {
            EXPECT_EQ(all.last().storyId, 5);
            EXPECT_TRUE(all.last().name.isEmpty());
        }
        EXPECT_EQ(*runTask(pending.insert(queued("me-1"))), 1);
        // The earlier version 3 file already carries the final number but lacks
        // idx_story_username_time, so the index has to appear even when the version number calls
        // for no upgrade.
        EXPECT_EQ(names("index"), QStringList({"idx_story_username", "idx_story_username_time"}));
        EXPECT_EQ(rows("PRAGMA user_version").first().first().toInt(), 3);
    }
}

TEST_F(StoryDaoTest, ListsOnlyTheMembersTimedStoriesNewestFirstByText)
{
    for (const char* time :
         {"20240101000000", "-00010101000000", "99991231235959", "00000101000000", "-50000101000000", ""})
        runVoidTask(dao.saveStory(story("me", 1, time)));
    runVoidTask(dao.saveStory(story("other", 2, "20990101000000")));
    // Plain SQL leaves story_time NULL, while the loop above stored an empty string. Neither row
    // may be listed, so six saved times give five entries.
    runTask(runTask(dao.database())->execute("INSERT INTO story (username, story_id) VALUES ('me', 3)"));

    QStringList times;
    const QList<StoryItem> listed = *runTask(dao.getAllStory("me"));
    for (const StoryItem& s : listed) {
        times << s.storyTime;
        EXPECT_EQ(s.username, "me");
        EXPECT_FALSE(s.isPending);
    }
    // Times compare as characters: '9' > '2' > '0' > '-'. Among the negative years "-5000"
    // therefore comes before "-0001", although as numbers they would be the other way round.
    EXPECT_EQ(times, QStringList(
                         {"99991231235959", "20240101000000", "00000101000000", "-50000101000000", "-00010101000000"}));
}

TEST_F(StoryDaoTest, SavingTwiceAddsTwoRowsAndDeletingByStoryIdRemovesBoth)
{
    runVoidTask(dao.saveStory(story("me", 8, "20240101000000")));
    runVoidTask(dao.saveStory(story("me", 8, "20240101000000")));
    runVoidTask(dao.saveStory(story("me", 9, "20240102000000")));
    const QList<StoryItem> saved = *runTask(dao.getAllStory("me"));
    ASSERT_EQ(saved.size(), 3);
    // Story 9 is the newest and sits at index 0, so indexes 1 and 2 are the two copies of story 8.
    // They share a story id but have separate row ids, and the 99 set on the item is ignored.
    EXPECT_NE(saved[1].id, saved[2].id);
    EXPECT_NE(saved[1].id, 99);

    runVoidTask(dao.delStoryForStoryId(8));
    const QList<StoryItem> left = *runTask(dao.getAllStory("me"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().storyId, 9);

    runVoidTask(dao.saveStory(story("other", 10, "20240101000000")));
    runVoidTask(dao.reMoveAllStory("me"));
    EXPECT_TRUE(runTask(dao.getAllStory("me"))->isEmpty());
    EXPECT_EQ(runTask(dao.getAllStory("other"))->size(), 1);
}

TEST_F(StoryDaoTest, KeepsTheQueueInInsertOrderWithUniquePendingIds)
{
    EXPECT_EQ(*runTask(pending.insert(queued("me-1"))), 1);
    EXPECT_EQ(*runTask(pending.insert(queued("me-2", StoryPendingItem::kSetAside))), 2);
    EXPECT_EQ(*runTask(pending.insert(queued("me-3"))), 3);
    // The refused duplicate must leave the queue as it was; the size check below still expects
    // three entries.
    EXPECT_THROW(runTask(pending.insert(queued("me-2"))), DbError);

    QList<StoryPendingItem> all = *runTask(pending.queryAll());
    ASSERT_EQ(all.size(), 3);
    // Only the row id is assigned on insert, so filling it in is enough for the stored item to
    // equal the one queued, image list and order included.
    StoryPendingItem expected = queued("me-1");
    expected.id = 1;
    EXPECT_EQ(all.first(), expected);

    const auto ids = [](const QList<StoryPendingItem>& items) {
        QStringList out;
        for (const StoryPendingItem& i : items)
            out << i.pendingId;
        return out;
    };
    EXPECT_EQ(ids(*runTask(pending.queryWaiting())), QStringList({"me-1", "me-3"}));
    // The first argument is the row id, not the pending id: 1 is "me-1" and 2 is "me-2".
    runVoidTask(pending.updateRetry(1, 200, StoryPendingItem::kSetAside));
    runVoidTask(pending.updateRetry(2, 0, StoryPendingItem::kWaiting));
    // An entry that goes back to waiting keeps its place by insertion, so "me-2" comes ahead of
    // "me-3" although it became waiting later.
    EXPECT_EQ(ids(*runTask(pending.queryWaiting())), QStringList({"me-2", "me-3"}));
    EXPECT_EQ(runTask(pending.queryAll())->first().retryCount, 200);
    runVoidTask(pending.remove(3));
    EXPECT_EQ(ids(*runTask(pending.queryAll())), QStringList({"me-1", "me-2"}));
}

TEST_F(StoryDaoTest, FollowsTheSignedInAccountToItsOwnFile)
{
    runVoidTask(dao.saveStory(story("me", 1, "20240101000000")));
    runTask(pending.insert(queued("me-1")));
    fixture.setAccount("you");
    // The username asked for is still "me"; the result is empty because the call now reads the
    // file of "you".
    EXPECT_TRUE(runTask(dao.getAllStory("me"))->isEmpty());
    EXPECT_TRUE(runTask(pending.queryAll())->isEmpty());
    EXPECT_EQ(dao.openPath(), file("you"));
    runVoidTask(dao.saveStory(story("you", 2, "20240101000000")));
    // Both DAOs have been used under two accounts, yet one connection is open: the switch closed
    // the old one and the pending DAO shares the new one.
    EXPECT_EQ(AccountFixture::openConnections(), 1);

    fixture.setAccount("me");
    EXPECT_EQ(runTask(dao.getAllStory("me"))->size(), 1);
    EXPECT_EQ(runTask(pending.queryAll())->size(), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM story", "you").first().value("n").toInt(), 1);
}

// A replacement keeps the rows the answer repeats as they are; what it leaves must read back exactly as deleting
// the member's rows and adding the answer in its order does (the order of stories of one time included).
TEST_F(StoryDaoTest, AReplacementReadsBackAsDeletingAllAndAddingTheAnswer)
{
    // The time argument is a single day digit, so "3" becomes 20240103000000. Stories 2 and 3 of
    // the base list share day 2, which makes the order within one time visible.
    const auto s = [](qint64 id, const QString& time, const QString& content = "c") {
        return story("me", id, "2024010" + time + "000000", content);
    };
    const QList<StoryItem> base{s(1, "3"), s(2, "2"), s(3, "2"), s(4, "1")};
    const auto with = [&](std::initializer_list<StoryItem> more) { return QList<StoryItem>(base) << more; };
    QList<StoryItem> edited = base;
    edited[1].content = "edited";
    // Story 4 is stored without a time, so the listing never shows it. The replacement must still
    // remove that row, which only the read of the whole table can reveal.
    QList<StoryItem> untimed = base;
    untimed[3].storyTime.clear();
    // A lone surrogate has no valid encoding, so the time read back differs from the one in the
    // answer. The row cannot be recognised as unchanged and a write is expected even for the same
    // list.
    const StoryItem odd = story("me", 9, QString("2024") + QChar(0xD800) + QChar(0xFFFD), "\u00A7\u5350 x");
    // One row has a NULL name and the other an empty one. Whichever form the DAO writes itself,
    // one of the two differs from it, so a write is expected although both names read as empty.
    const QString byEarlierBuild = "INSERT INTO story (username, story_id, name, content, story_time, photos) "
                                   "VALUES ('me', 1, NULL, 'c', '20240103000000', 'story/photo/a.jpg'), "
                                   "('me', '4', '', 'c', '20240101000000', 'story/photo/a.jpg')";
    // The stored list goes in through the DAO and storedSql on top of it as raw rows. The written
    // flag says whether the replacement may touch the table at all.
    struct Case {
        const char* name;
        QList<StoryItem> stored;
        QString storedSql;
        QList<StoryItem> answer;
        bool written;
    };
    // Placing a new story within a kept time is the delicate part. With 2 and 3 stored and 5, 2, 3
    // in the answer, keeping both rows and appending 5 would give 2, 3, 5 by row id, so kept rows
    // cannot all stay. With 2, 3, 5 in the answer, they can.
    const std::vector<Case> cases{
        {"the same list", base, {}, base, false},
        {"first load", {}, {}, base, true},
        {"one new on top", base, {}, QList<StoryItem>{s(5, "4")} << base, true},
        {"one edited", base, {}, edited, true},
        {"one gone", base, {}, {s(1, "3"), s(2, "2"), s(4, "1")}, true},
        {"a new one of a kept time before it", base, {}, {s(1, "3"), s(5, "2"), s(2, "2"), s(3, "2"), s(4, "1")}, true},
        {"a new one of a kept time after it", base, {}, {s(1, "3"), s(2, "2"), s(3, "2"), s(5, "2"), s(4, "1")}, true},
        {"two of one time swapped", base, {}, {s(1, "3"), s(3, "2"), s(2, "2"), s(4, "1")}, true},
        {"a story twice in the answer", base, {}, with({s(2, "2")}), true},
        {"a story stored twice", with({s(2, "2")}), {}, base, true},
        {"an empty answer", base, {}, {}, true},
        {"another member's story in the answer", base, {}, with({story("other", 7, "20240102000000")}), true},
        {"rows an earlier build wrote", {}, byEarlierBuild, {s(1, "3"), s(4, "1")}, true},
        {"a stored story without a time", untimed, {}, base, true},
        {"texts that do not survive storing", {odd}, {}, {odd}, true},
    };
    // Clears the table for every member, then adds a story of "other" on day 2. That row shows
    // whether a replacement for "me" disturbs someone else's stories.
    const auto setUpStored = [&](const Case& c) {
        runTask(runTask(dao.database())->execute("DELETE FROM story"));
        runVoidTask(dao.saveStory(story("other", 8, "20240102000000")));
        runVoidTask(dao.replaceAllStory("me", c.stored));
        if (!c.storedSql.isEmpty())
            runTask(runTask(dao.database())->execute(c.storedSql));
    };
    // Row ids are blanked because kept rows retain theirs while re-added rows get new ones; the
    // order they produce is still compared. The second result covers the whole table, and
    // typeof(name) tells NULL from an empty name.
    const auto readBack = [&] {
        QList<StoryItem> listed = *runTask(dao.getAllStory("me"));
        for (StoryItem& item : listed)
            item.id = 0;
        const QList<QVariantMap> all = *runTask(
            runTask(dao.database())
                ->query("SELECT username, story_id, name, content, story_time, photos, create_time, edit_time, "
                        "typeof(name) AS t FROM story ORDER BY username, story_time, id"));
        return std::pair{listed, all};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpStored(c);
        // Taken after the setup, which writes too, so that only the replacement under test can
        // move the counter.
        const quint64 writes = dao.storyWrites();
        runVoidTask(dao.replaceAllStory("me", c.answer));
        EXPECT_EQ(dao.storyWrites() != writes, c.written);
        const auto replaced = readBack();

        // Builds the reference result from the same start: with the member's rows deleted first,
        // the replacement has nothing to keep and simply adds the answer in order.
        setUpStored(c);
        runVoidTask(dao.reMoveAllStory("me"));
        runVoidTask(dao.replaceAllStory("me", c.answer));
        const auto expected = readBack();
        EXPECT_EQ(replaced.first, expected.first);
        EXPECT_EQ(replaced.second, expected.second);
        // Ties both results to the answer itself, since two equally wrong results would still
        // match each other. Stories of other members or without a time are not counted; a repeated
        // story counts twice, giving five for the base list plus a second story 2.
        EXPECT_EQ(replaced.first.size(), std::count_if(c.answer.cbegin(), c.answer.cend(), [](const StoryItem& i) {
                      return i.username == "me" && !i.storyTime.isEmpty();
                  }));
    }
}
