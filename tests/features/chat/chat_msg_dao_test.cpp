/*
 * Runs ChatMsgDao against real SQLite files in a temporary folder, with a fake clock and the
 * account alice. A test has to open the dao before it saves or reads, and the account decides
 * which file is used. Several tests open a second handle on the same file to plant an old schema,
 * a trigger or an edit the dao does not know of, then check what the dao makes of it. Others run a
 * ChatMediaQueue on top of the dao, or rebuild the conversation list with plain SQL and compare.
 */
#include "features/chat/chat_msg_dao.h"

#include "chat_queue_fakes.h"
#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include "core/storage/database_factory.h"
#include "core/storage/db_error.h"
#include "core/storage/db_naming.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Start of the fake clock; due times of queued items are given relative to it.
constexpr qint64 kStart = 1'700'000'000'000;

// whos stays empty so that the dao has to fill in the account. The sender is the chat partner for
// direction 0 and alice otherwise, and the nickname differs from the chat name so that a test can
// tell which one became a title.
ChatMessage message(const QString& id, const QString& chat, qint64 time, const QString& body = "hi", qint64 inOrOut = 0,
                    qint64 state = 0)
{
    ChatMessage m;
    m.messageId = id;
    m.chatName = chat;
    m.sender = inOrOut == 0 ? chat : QStringLiteral("alice");
    m.nickname = QStringLiteral("Nick ") + chat;
    m.msgType = 1;
    m.msg = body;
    m.inOrOut = inOrOut;
    m.state = state;
    m.createTime = time;
    return m;
}

class ChatMsgDaoTest : public ::testing::Test {
protected:
    FakeClock clock{kStart};
    QTemporaryDir dir;
    // Built before SetUp has chosen the folder and the account, which works because nothing is
    // read or written until open().
    ChatMsgDao dao;

    void SetUp() override
    {
        // Folder and account both go into the file path, so they are set before a test opens
        // anything.
        setDatabasesPath(dir.path());
        useChatAccount(QStringLiteral("alice"));
    }
    // Runs before the members are destroyed, so the databases are shut down before QTemporaryDir
    // removes the folder.
    void TearDown() override { shutdownDatabases(); }

    // Lets a pass of the queue that runs on the database worker come to its end.
    static void settle(const ChatMediaQueue& queue)
    {
        // Pending events get their turn first, so that a pass which has been posted but not begun
        // can make the queue busy before the wait looks at it.
        QCoreApplication::processEvents();
        waitUntil([&] { return !queue.isBusy(); });
    }

    // ASSERT_TRUE leaves just this helper when it fails: the failure is recorded, but the calling
    // test goes on.
    void open(ChatMsgDao& d) { ASSERT_TRUE(runVoidTask(d.open())); }
    void save(const QList<ChatMessage>& ms) { ASSERT_TRUE(runVoidTask(dao.saveChatMsgs(ms))); }
    QList<Conversation> conversations() { return *runTask(dao.getConversations()); }

    // A file of an older version with one message in it.
    void makeOldFile(int version)
    {
        // Holds chat_msg alone, without the queue table or the conversation summary, so open() has
        // to add whatever a test uses beyond it. Call this before the dao opens the file.
        const QString create = QStringLiteral(
            "CREATE TABLE chat_msg (message_id TEXT NOT NULL, chat_name TEXT NOT NULL, sender TEXT NOT NULL, "
            "nickname TEXT DEFAULT '', whos TEXT NOT NULL, chat_type INTEGER DEFAULT 0, msg_type INTEGER DEFAULT 0, "
            "msg TEXT DEFAULT '', in_or_out INTEGER DEFAULT 0, state INTEGER DEFAULT 0, voice_time INTEGER DEFAULT 0, "
            "create_time INTEGER DEFAULT 0, edit_time INTEGER DEFAULT 0, PRIMARY KEY (message_id, whos))");
        DbSchema old;
        // The stored version picks the upgrade path. The table is the same for each version passed
        // in, so different results come from this number alone.
        old.version = version;
        old.onCreate = {create};
        Database db = *runTask(Database::open(DbNaming::file("chat.db"), old));
        runTask(db.execute("INSERT INTO chat_msg (message_id, chat_name, sender, whos, msg, create_time) "
                           "VALUES ('m1', 'bob', 'bob', 'alice', 'old', 5)"));
        runVoidTask(db.close());
    }
};

} // namespace

TEST_F(ChatMsgDaoTest, EveryOperationNeedsOpen)
{
    // Caught by hand because EXPECT_THROW checks the type of the exception but not its message.
    try {
        runTask(dao.getMessages("bob"));
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), ChatMsgDao::kNotOpen);
    }
    EXPECT_THROW(runVoidTask(dao.savePending({})), std::logic_error);
    EXPECT_TRUE(runVoidTask(dao.saveChatMsgs({}))); // nothing to do, no error
}

TEST_F(ChatMsgDaoTest, EmptyDatabase)
{
    open(dao);
    EXPECT_TRUE(conversations().isEmpty());
    EXPECT_EQ(runTask(dao.getMsgLastTime()), 0);
    EXPECT_EQ(runTask(dao.getAllUnreadCount()), 0);
    EXPECT_EQ(runTask(dao.getMsgIDs(0)), ChatMsgIdPage{});
    EXPECT_EQ(runTask(dao.getMsgIdsDesc(0)), ChatMsgIdPage{});
    // The star unwraps the result of the task; the negation then tests the inner optional, which
    // is empty when no row has the id.
    EXPECT_FALSE(*runTask(dao.getByMessageId("x")));
}

TEST_F(ChatMsgDaoTest, FileIsInWalModeWithBusyTimeout)
{
    open(dao);
    // WAL mode is stored in the file, but busy_timeout belongs to a connection, so the second
    // check speaks for the connection behind this handle.
    Database same = *runTask(Database::open(DbNaming::file("chat.db")));
    EXPECT_EQ(runTask(same.query("PRAGMA journal_mode"))->first().first().toString(), "wal");
    EXPECT_EQ(runTask(same.query("PRAGMA busy_timeout"))->first().first().toInt(), 5000);
    runVoidTask(same.close());
}

TEST_F(ChatMsgDaoTest, NewestHundredOldestFirst)
{
    open(dao);
    QList<ChatMessage> ms;
    // Times run from 1000 to 1149, so the newest hundred start at 1050. Carol's message is newer
    // than all of them and must not take a place in bob's page.
    for (int i = 0; i < 150; ++i)
        ms << message(QString::number(i), "bob", 1000 + i);
    ms << message("other", "carol", 5000);
    save(ms);

    const QList<ChatMessage> page = *runTask(dao.getMessages("bob"));
    ASSERT_EQ(page.size(), 100);
    EXPECT_EQ(page.first().createTime, 1050);
    EXPECT_EQ(page.last().createTime, 1149);
    EXPECT_EQ(runTask(dao.getMessages("bob", 500))->size(), 150);
}

TEST_F(ChatMsgDaoTest, SaveFillsTheAccountAndReplaces)
{
    open(dao);
    ChatMessage mine = message("m1", "bob", 1);
    ASSERT_TRUE(runVoidTask(dao.saveMessage(mine)));
    EXPECT_EQ((*runTask(dao.getByMessageId("m1")))->whos, "alice");

    // A message that already names an account keeps it, and reads are limited to the current
    // account, so m2 is stored but not found for alice.
    ChatMessage foreign = message("m2", "bob", 2);
    foreign.whos = QStringLiteral("zed");
    ASSERT_TRUE(runVoidTask(dao.saveMessage(foreign)));
    EXPECT_FALSE(*runTask(dao.getByMessageId("m2"))); // kept as zed's row

    // Same id and same account means the row is replaced. The count of one below also shows that
    // zed's m2, in the same chat, stays out.
    mine.msg = QStringLiteral("edited");
    ASSERT_TRUE(runVoidTask(dao.saveMessage(mine)));
    const QList<ChatMessage> all = *runTask(dao.getMessages("bob"));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().msg, "edited");
    EXPECT_TRUE(*runTask(dao.hasConversation("bob")));
    EXPECT_FALSE(*runTask(dao.hasConversation("carol")));
}

TEST_F(ChatMsgDaoTest, BatchIsAllOrNothing)
{
    open(dao);
    Database same = *runTask(Database::open(DbNaming::file("chat.db")));
    // RAISE(ABORT) undoes just the failing statement. That the good message is gone too therefore
    // shows that the batch is saved as a unit.
    runTask(same.execute("CREATE TRIGGER no_bad BEFORE INSERT ON chat_msg WHEN NEW.message_id = 'bad' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    runVoidTask(same.close());
    EXPECT_THROW(runVoidTask(dao.saveChatMsgs({message("ok", "bob", 1), message("bad", "bob", 2)})), DbError);
    EXPECT_TRUE(runTask(dao.getMessages("bob"))->isEmpty());
}

TEST_F(ChatMsgDaoTest, ConversationList)
{
    open(dao);
    // Blocks one member and one room by name, to show that the block applies to members alone.
    setBlocked({"blocked", "room2"});
    ChatMessage roomMsg = message("r1", "room2", 700, "hello room");
    roomMsg.chatType = 1;
    save({
        message("b1", "bob", 100, "hi", 0, 1),
        message("b2", "bob", 200, "", 0, 1), // no body: neither last nor counted
        message("b3", "bob", 150, "yo", 0, 1),
        message("c1", "carol", 300, "hey", 0, 0),
        message("c2", "carol", 400, "me", 1, 1), // outgoing last: title is the name
        message("e1", "empty", 900, "", 0, 1),
        message("x1", "blocked", 800, "spam", 0, 1),
        roomMsg,
    });
    // Order goes by the newest message with a body: room2 at 700, carol at 400, bob at 150. Bob's
    // message at 200 has no body, and the chat whose only message is bodyless gets no entry, which
    // leaves three.
    const QList<Conversation> list = conversations();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].chatName, "room2"); // rooms are never left out by the blocked list
    EXPECT_EQ(list[0].title, "room2");
    EXPECT_EQ(list[1].chatName, "carol");
    EXPECT_EQ(list[1].title, "carol");
    // c2 has state 1 but is outgoing, and unread counts incoming messages alone.
    EXPECT_EQ(list[1].unread, 0);
    EXPECT_EQ(list[1].lastMessage.messageId, "c2");
    EXPECT_EQ(list[2].chatName, "bob");
    EXPECT_EQ(list[2].title, "Nick bob");
    EXPECT_EQ(list[2].unread, 2);
    EXPECT_EQ(list[2].lastMessage.messageId, "b3");
    EXPECT_EQ(list[2].avatar, "");
    // bob 2; empty bodies and the blocked member's conversation, which the list leaves out, do not count.
    EXPECT_EQ(runTask(dao.getAllUnreadCount()), 2);

    ASSERT_TRUE(runVoidTask(dao.markConversationRead("bob")));
    EXPECT_EQ(runTask(dao.getAllUnreadCount()), 0);
    ASSERT_TRUE(runVoidTask(dao.deleteConversation("carol")));
    EXPECT_EQ(conversations().size(), 2);
    // The last time covers rows the list leaves out: 900 belongs to the bodyless message in the
    // chat named empty.
    EXPECT_EQ(runTask(dao.getMsgLastTime()), 900);
}

TEST_F(ChatMsgDaoTest, ConversationListFollowsEveryChangeOfItsNewestRow)
{
    open(dao);
    save({message("b1", "bob", 100, "first"), message("b2", "bob", 200, "second")});
    // Id of the newest message in the first conversation, or an empty string when the list is
    // empty.
    auto last = [this] {
        const QList<Conversation> list = conversations();
        return list.isEmpty() ? QString() : list.first().lastMessage.messageId;
    };
    EXPECT_EQ(last(), "b2");
    save({message("b2", "bob", 200, "")}); // the newest loses its body
    EXPECT_EQ(last(), "b1");
    // b2 still has no body, so b1 stays on top with its new time of 300. That sets up the tie with
    // b3.
    save({message("b1", "bob", 300, "moved")});
    EXPECT_EQ(last(), "b1");
    save({message("b3", "bob", 300, "same time")}); // of rows at one time, the greatest id (the later one)
    EXPECT_EQ(last(), "b3");
    ASSERT_TRUE(runVoidTask(dao.deleteConversation("bob")));
    EXPECT_EQ(last(), "");
}

TEST_F(ChatMsgDaoTest, ConversationListOfAFileFromBeforeTheListSupport)
{
    makeOldFile(3);
    // The earlier list support: a table of times and a trigger that would fail once the table is gone.
    Database old = *runTask(Database::open(DbNaming::file("chat.db")));
    runTask(old.execute("CREATE TABLE chat_conv (whos TEXT, chat_name TEXT, last_time INTEGER)"));
    runTask(old.execute("CREATE TRIGGER chat_conv_insert AFTER INSERT ON chat_msg BEGIN "
                        "INSERT INTO chat_conv VALUES (NEW.whos, NEW.chat_name, NEW.create_time); END"));
    runVoidTask(old.close());

    open(dao);
    // This row was written before the file had any summary, so open() has to take existing
    // messages into the list.
    ASSERT_EQ(conversations().size(), 1);
    EXPECT_EQ(conversations().first().lastMessage.msg, "old");
    save({message("c1", "carol", 10, "new")});
    EXPECT_EQ(conversations().size(), 2);
}

TEST_F(ChatMsgDaoTest, ConversationListOnlyReadsTheAccountsRows)
{
    open(dao);
    // The other account's row is newer and in the same chat, so it would win if the list did not
    // filter by account.
    ChatMessage foreign = message("f1", "bob", 500, "not yours");
    foreign.whos = QStringLiteral("zed");
    save({message("b1", "bob", 100, "mine"), foreign});
    const QList<Conversation> list = conversations();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].lastMessage.msg, "mine");
}

TEST_F(ChatMsgDaoTest, IdPagesForTheOfflineSync)
{
    open(dao);
    save({message("1", "bob", 100), message("2", "bob", 200), message("local-3", "bob", 300), message("4", "bob", 400),
          message("5", "carol", 500)});
    // The given time is exclusive: the message at 100 is missing, and asking from 500 gives an
    // empty page. Ids from all chats are mixed, and the local- id is left out. The time returned
    // belongs to the last id of the page, so it is the newest one ascending and the oldest one
    // descending.
    EXPECT_EQ(runTask(dao.getMsgIDs(100)), (ChatMsgIdPage{"2,4,5", 500}));
    EXPECT_EQ(runTask(dao.getMsgIdsDesc(100)), (ChatMsgIdPage{"5,4,2", 200}));
    EXPECT_EQ(runTask(dao.getMsgIDs(500)), ChatMsgIdPage{});

    QList<ChatMessage> many;
    // Times 1000 to 1249 exceed both page sizes. Ascending takes 100 and ends at 1099; descending
    // takes 200 from 1249 and ends at 1050. These ids are not numbers, so being numeric is not
    // what admits an id.
    for (int i = 0; i < 250; ++i)
        many << message(QStringLiteral("n%1").arg(i), "dan", 1000 + i);
    save(many);
    const ChatMsgIdPage asc = *runTask(dao.getMsgIDs(999));
    EXPECT_EQ(asc.ids.split(',').size(), 100);
    EXPECT_EQ(asc.time, 1099);
    const ChatMsgIdPage desc = *runTask(dao.getMsgIdsDesc(999));
    EXPECT_EQ(desc.ids.split(',').size(), 200);
    EXPECT_EQ(desc.time, 1050);
}

TEST_F(ChatMsgDaoTest, PendingItems)
{
    open(dao);
    auto item = [](const QString& id, qint64 created, qint64 due) {
        ChatPendingItem p;
        p.id = id;
        p.chatName = QStringLiteral("bob");
        p.msgType = 7;
        p.createTime = created;
        p.nextAttemptAt = due;
        return p;
    };
    ASSERT_TRUE(runVoidTask(dao.savePending(item("young", 20, kStart - 1000))));
    ASSERT_TRUE(runVoidTask(dao.savePending(item("old", 10, kStart))));
    ASSERT_TRUE(runVoidTask(dao.savePending(item("later", 5, kStart + 1))));

    // Two items are due, since a due time equal to now counts, but one comes back: the one created
    // first. "old" was created at 10 and beats "young" at 20 although its due time is later.
    // "later" is older still but due one tick after now.
    QList<ChatPendingItem> due = *runTask(dao.duePending());
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].id, "old");

    // Moves "old" past the present time, which lets "young" come forward.
    ASSERT_TRUE(runVoidTask(dao.bumpPendingRetry("old", 4, kStart + 50)));
    ASSERT_TRUE(runVoidTask(dao.markPendingUploaded("young", "/srv/y.jpg")));
    due = *runTask(dao.duePending());
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].id, "young");
    EXPECT_TRUE(due[0].uploaded());

    ASSERT_TRUE(runVoidTask(dao.deletePending("young")));
    // Now both remaining items are due, at +50 and +1. Creation time decides again, so "later"
    // with 5 goes before "old" with 10.
    clock.advance(100);
    due = *runTask(dao.duePending());
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].id, "later");
    EXPECT_EQ(due[0].createTime, 5);
}

TEST_F(ChatMsgDaoTest, VersionTwoFileKeepsItsMessagesAndGainsTheQueue)
{
    makeOldFile(2);
    open(dao);
    EXPECT_EQ(runTask(dao.getMessages("bob"))->size(), 1);
    // Saving fails without the queue table, so this proves that the upgrade created it.
    EXPECT_TRUE(runVoidTask(dao.savePending(ChatPendingItem{.id = "p", .chatName = "bob"})));
}

TEST_F(ChatMsgDaoTest, VersionOneFileGivesItsMessagesUp)
{
    // The file has the same table and row as in the version 2 test; the version number alone makes
    // open() drop the messages.
    makeOldFile(1);
    open(dao);
    EXPECT_TRUE(runTask(dao.getMessages("bob"))->isEmpty());
    EXPECT_TRUE(runVoidTask(dao.savePending(ChatPendingItem{.id = "p", .chatName = "bob"})));
}

TEST_F(ChatMsgDaoTest, OpenFollowsTheAccount)
{
    open(dao);
    const int before = *runTask(Database::openConnectionCount());
    open(dao);
    // Opening again for the same account does not add a connection.
    EXPECT_EQ(*runTask(Database::openConnectionCount()), before);
    save({message("a1", "bob", 1)});

    useChatAccount(QStringLiteral("carol"));
    open(dao);
    EXPECT_EQ(dao.fileName(), dir.filePath("tavenor_carol_chat.db"));
    // The count is still the same after the switch, so the connection to the first account's file
    // was closed when the new one opened.
    EXPECT_EQ(*runTask(Database::openConnectionCount()), before);
    EXPECT_TRUE(runTask(dao.getMessages("bob"))->isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath("tavenor_alice_chat.db")));

    useChatAccount(QStringLiteral("../../evil")); // a user name must not lead out of the folder
    EXPECT_THROW(runVoidTask(dao.open()), DbError);
    // After the failed open the dao counts as not open; it does not go on serving the previous
    // account's file.
    EXPECT_THROW(runTask(dao.getMessages("bob")), std::logic_error);
}

TEST_F(ChatMsgDaoTest, QueuedItemsSurviveARestart)
{
    open(dao);
    FakeUploader uploader;
    FakeSender sender;
    FakeQueueHost host;
    FakeNetwork network;
    QTemporaryDir files;
    QFile picture(files.filePath("p.jpg"));
    picture.open(QIODevice::WriteOnly);
    picture.write("x");
    picture.close();

    sender.connected = false;
    // The first upload fails and the next one succeeds.
    uploader.outcomes = {false};
    {
        // The inner scope ends the first queue before the second dao opens, so that what follows
        // can rely on the stored rows alone.
        ChatMediaQueue queue({&dao, &uploader, &sender, &host, &network, [] { return AppPrefs::username(); }});
        queue.start();
        settle(queue);
        ChatPendingItem item{.id = "p1",
                             .chatName = "bob",
                             .msgType = 7,
                             .localPath = picture.fileName(),
                             .fileName = "p1.jpg",
                             .nextAttemptAt = kStart,
                             .createTime = kStart};
        ASSERT_TRUE(runVoidTask(queue.enqueue(item)));
        settle(queue); // fails once: counted
        // Takes the clock past the retry delay, so the item is due again.
        clock.advance(10'000);
        settle(queue); // uploaded, waits for XMPP
        queue.dispose();
    }
    ChatMsgDao restarted;
    open(restarted);
    const QList<ChatPendingItem> stored = *runTask(restarted.duePending());
    ASSERT_EQ(stored.size(), 1);
    // The failed attempt stays counted after the later upload succeeded.
    EXPECT_EQ(stored[0].retryCount, 1);
    EXPECT_EQ(stored[0].stage, 1);
    EXPECT_EQ(stored[0].content, "/srv/p1.jpg");

    sender.connected = true;
    ChatMediaQueue queue({&restarted, &uploader, &sender, &host, &network, [] { return AppPrefs::username(); }});
    queue.start();
    settle(queue);
    ASSERT_EQ(sender.sent.size(), 1);
    // The two uploads are the failure and the success from before the restart. The second queue
    // finds stage 1 with content and goes straight to sending.
    EXPECT_EQ(uploader.calls.size(), 2);
    EXPECT_TRUE(runTask(restarted.duePending())->isEmpty());
}

namespace {

// The conversation list as the two plain queries give it, without the summary table.
QList<Conversation> plainConversations(const Database& db, const QString& who)
{
    // A comparison yields 0 or 1 in SQLite, so the sum counts the incoming unread messages.
    const QString newest = QStringLiteral(
        "SELECT chat_name, MAX(create_time) AS last_time, SUM(in_or_out = 0 AND state = 1) AS unread FROM chat_msg "
        "WHERE whos = ? AND msg IS NOT NULL AND msg <> '' GROUP BY chat_name");
    const QVariantList account = {who};
    const QList<QVariantMap> groups = *runTask(db.query(newest + QStringLiteral(" ORDER BY last_time DESC"), account));
    // The account is bound twice: once inside the grouped query that is pasted in for %1, and once
    // for the outer WHERE.
    const QVariantList twice = {who, who};
    const QList<QVariantMap> rows = *runTask(
        db.query(QStringLiteral("SELECT m.* FROM chat_msg m JOIN (%1) g ON m.chat_name = g.chat_name AND "
                                "m.create_time = g.last_time WHERE m.whos = ? AND m.msg IS NOT NULL AND m.msg <> ''")
                     .arg(newest),
                 twice));
    // If two rows of a chat shared the newest time, both would be joined and the one read last
    // would stay. The test that uses this keeps the times within a chat distinct.
    QMap<QString, ChatMessage> last;
    for (const QVariantMap& row : rows)
        last.insert(row.value("chat_name").toString(), ChatMessage::fromDb(row));
    QList<Conversation> out;
    for (const QVariantMap& g : groups) {
        const QString name = g.value("chat_name").toString();
        // The title is just the chat name here, and blocked members are not filtered out.
        out << Conversation{name, name, QString(), last.value(name), g.value("unread").toLongLong()};
    }
    return out;
}

// What the list shows of each conversation, in order.
QStringList shown(const QList<Conversation>& list)
{
    // Titles and avatars are left out, since the plain list does not work them out as the dao
    // does.
    QStringList out;
    for (const Conversation& c : list)
        out << QStringLiteral("%1:%2:%3:%4").arg(c.chatName, c.lastMessage.messageId, c.lastMessage.msg).arg(c.unread);
    return out;
}

} // namespace

TEST_F(ChatMsgDaoTest, ConversationListAgreesWithThePlainQueryAfterVacuumAndEditsBehindItsBack)
{
    open(dao);
    save({message("b1", "bob", 100, "one", 0, 1), message("b2", "bob", 200, "two", 0, 1),
          message("c1", "carol", 150, "hey", 1, 1), message("c2", "carol", 250, "later", 0, 0),
          message("g1", "devgroup1", 120, "room"), message("d1", "dave", 90, "gone soon")});
    Database raw = *runTask(Database::open(DbNaming::file("chat.db")));
    // Returns the plain list, so a test can also pin the exact order and contents and not just the
    // agreement.
    const auto agree = [&](ChatMsgDao& store) {
        const QStringList plain = shown(plainConversations(raw, QStringLiteral("alice")));
        EXPECT_EQ(shown(*runTask(store.getConversations())), plain);
        return plain;
    };
    agree(dao);

    // Row ids change under VACUUM once earlier rows are gone.
    ASSERT_TRUE(runVoidTask(dao.deleteConversation("dave")));
    runTask(raw.execute("VACUUM"));
    agree(dao);

    // A replaced row that moves to another conversation refreshes both, without recursive triggers.
    runTask(raw.execute("PRAGMA recursive_triggers=OFF"));
    save({message("c2", "bob", 260, "moved")});
    const QStringList moved = agree(dao);
    // Bob now leads with c2 at 260 and still has two unread. Carol falls back to c1, and the room
    // makes three.
    ASSERT_EQ(moved.size(), 3);
    EXPECT_EQ(moved[0], "bob:c2:moved:2");

    // A client without the triggers changes rows; the next open finds the summary wrong and rebuilds it.
    for (const char* trigger : {"chat_latest_insert", "chat_latest_update", "chat_latest_delete"})
        runTask(raw.execute(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger))));
    // The edits cover the ways the summary can drift: a newest row gone, a time moved, a new chat
    // missing from it, and a wrong value in the summary itself.
    runTask(raw.execute("DELETE FROM chat_msg WHERE message_id = 'c2'"));
    runTask(raw.execute("UPDATE chat_msg SET create_time = 500 WHERE message_id = 'g1'"));
    runTask(raw.execute("INSERT INTO chat_msg (message_id, chat_name, sender, whos, msg, create_time) "
                        "VALUES ('e1', 'erin', 'erin', 'alice', 'new', 300)"));
    runTask(raw.execute("UPDATE chat_latest SET last_time = 1 WHERE chat_name = 'carol'"));
    ChatMsgDao restarted;
    open(restarted);
    const QStringList repaired = agree(restarted);
    // Times 500, 300, 200 and 150 give this order. Carol's wrong time of 1 has no effect any more,
    // and her c1 is outgoing, so nothing is unread.
    EXPECT_EQ(repaired, (QStringList{"devgroup1:g1:room:0", "erin:e1:new:0", "bob:b2:two:2", "carol:c1:hey:0"}));
    // The triggers are back.
    ASSERT_TRUE(runVoidTask(restarted.saveMessage(message("c3", "carol", 900, "newest"))));
    agree(restarted);
    runVoidTask(raw.close());
}

TEST_F(ChatMsgDaoTest, OlderFilesGainTheSentMarkOfQueuedItems)
{
    makeOldFile(3);
    {
        Database old = *runTask(Database::open(DbNaming::file("chat.db")));
        // A queue table without the sent column. The helper does not create one, so it is added
        // here together with a row that predates the mark.
        runTask(old.execute("CREATE TABLE chat_pending (id TEXT PRIMARY KEY, chat_name TEXT NOT NULL, "
                            "chat_type INTEGER DEFAULT 0, msg_type INTEGER DEFAULT 0, local_path TEXT DEFAULT '', "
                            "file_name TEXT DEFAULT '', thumb_path TEXT DEFAULT '', duration TEXT DEFAULT '', "
                            "voice_time INTEGER DEFAULT 0, title TEXT DEFAULT '', limit_time INTEGER DEFAULT 0, "
                            "content TEXT DEFAULT '', stage INTEGER DEFAULT 0, retry_count INTEGER DEFAULT 0, "
                            "next_attempt_at INTEGER DEFAULT 0, create_time INTEGER DEFAULT 0)"));
        runTask(old.execute("INSERT INTO chat_pending (id, chat_name, create_time) VALUES ('old', 'bob', 1)"));
        runVoidTask(old.close());
    }
    open(dao);
    ASSERT_TRUE(runVoidTask(dao.savePending(ChatPendingItem{.id = "p1", .chatName = "bob", .createTime = 2})));
    ASSERT_TRUE(runVoidTask(dao.markPendingSent("p1")));

    // A second dao reads the mark from the file, so it must have been stored and not just
    // remembered.
    ChatMsgDao restarted;
    open(restarted);
    // Neither item has a due time set, so both are due and the one created first comes back. Its
    // missing mark reads as not sent.
    const QList<ChatPendingItem> first = *runTask(restarted.duePending());
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].id, "old");
    EXPECT_FALSE(first[0].sent);
    ASSERT_TRUE(runVoidTask(restarted.deletePending("old")));
    // A sent item is still handed out until it is deleted; the mark is what tells the reader that
    // it has gone out.
    const QList<ChatPendingItem> second = *runTask(restarted.duePending());
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].sent);

    Database raw = *runTask(Database::open(DbNaming::file("chat.db")));
    // The upgrade also has to raise the stored version, which is what the next open goes by.
    EXPECT_EQ(runTask(raw.query("PRAGMA user_version"))->first().value("user_version").toInt(), ChatMsgDao::kVersion);
    runVoidTask(raw.close());
}
