/*
 * Runs the storage layer against real SQLite files in a temporary folder: opening, upgrading,
 * queries, batches, transactions and shutdown. The calls return coroutine tasks, which small
 * helpers run to their end so that a test gets the result, or the DbError, as a plain value. The
 * databases folder and the connection count belong to the whole process, not to a handle. A test
 * therefore has to close what it opened, and the fixture checks this after the test body.
 */
#include "core/storage/database.h"
#include "core/storage/database_factory.h"
#include "core/storage/db_error.h"
#include "core/debug_log/log_file.h"

#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An insertOrReplace that gives just an id is enough for a row: body then takes its default '' and
// n becomes NULL. A second insert with the same id replaces the row, since id is the primary key.
const DbSchema kNotes{.version = 1,
                      .onCreate = {"CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT DEFAULT '', n INTEGER)"}};

// A failed open throws out of here, so tests that expect a failure pass Database::open to
// failureOf instead.
Database openDb(const QString& path, const DbSchema& schema = kNotes, const DbOptions& options = {})
{
    return *runTask(Database::open(path, schema, options));
}

QList<QVariantMap> rowsOf(const Database& db, const QString& sql, const QVariantList& args = {})
{
    return *runTask(db.query(sql, args));
}

// Writes or reads (by i), then notes i.
QCoro::Task<> recordWhenDone(Database db, int i, QList<int>* order)
{
    const QVariantMap row{{"id", i}};
    // For i from 0 to 49 this mixes 17 writes (0, 3, ... 48) into 33 reads, so a read overtaking a
    // write would show in the order.
    if (i % 3 == 0)
        co_await db.insertOrReplace("note", row);
    else
        co_await db.query("SELECT count(*) FROM note");
    // Appended after the await, so the list holds the order of completion. The list has to outlive
    // the coroutine, which keeps just a pointer to it.
    order->append(i);
}

int connections() { return *runTask(Database::openConnectionCount()); }

// Runs the task and hands the DbError it threw back as a value. Other exception types are not
// caught and fail the test as they are. If nothing is thrown, a failure is recorded and an error
// made of 0 and an empty message is returned, so the test can go on.
template <typename T>
DbError failureOf(QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>)
            runVoidTask(std::move(task));
        else
            runTask(std::move(task));
    } catch (const DbError& e) {
        return e;
    }
    ADD_FAILURE() << "expected a DbError";
    return DbError(0, {});
}

// Gives a test an empty folder of its own, against which relative names passed to Database::open
// are resolved.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setDatabasesPath(dir.path());
    }
    // Runs while dir still exists, and reports a leaked connection in the test that leaked it
    // rather than in a later one.
    void TearDown() override { EXPECT_EQ(connections(), 0) << "a test left a connection open"; }

    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(DatabaseTest, CreatesTheFileAndReadsBackBoundValues)
{
    Database db = openDb(QStringLiteral("notes.db"));
    EXPECT_EQ(db.path(), file("notes.db"));
    EXPECT_TRUE(QFile::exists(file("notes.db")));

    // A value that looks like SQL stays a value.
    const QString tricky = QStringLiteral("x'); DROP TABLE note; --");
    runTask(db.insertOrReplace("note", {{"id", 1}, {"body", tricky}, {"n", 7}}));
    runTask(db.insertOrReplace("note", {{"id", 2}, {"body", QString()}, {"n", QVariant()}}));
    // Same id as the first insert, so two rows remain and row 1 now holds "replaced" and 8 instead
    // of the tricky text and 7.
    runTask(db.insertOrReplace("note", {{"id", 1}, {"body", "replaced"}, {"n", 8}}));

    const auto rows = rowsOf(db, "SELECT * FROM note WHERE id >= ? ORDER BY id", {1});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("body").toString(), "replaced");
    EXPECT_EQ(rows[0].value("n").toLongLong(), 8);
    EXPECT_FALSE(rows[1].value("n").isValid()) << "NULL reads as an invalid QVariant";
    EXPECT_EQ(rowsOf(db, "SELECT id FROM note WHERE body = ?", {tricky}).size(), 0);
    // execute gives the number of rows changed: ids 1 and 2 are both below 10, hence 2.
    EXPECT_EQ(*runTask(db.execute("UPDATE note SET n = ? WHERE id < ?", {1, 10})), 2);
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, RowsReadOnTheWorkerKeepTheirTypes)
{
    Database db = openDb("notes.db");
    runTask(db.execute("INSERT INTO note (id, body, n) VALUES (1, 'one', NULL), (2, '2', 7)"));
    struct Read {
        std::optional<QString> text;
        std::optional<qint64> integer;
        QVariant value;
    };
    // Columns are addressed by their position in the select list, counted from 0: 1 is body and 2
    // is n.
    const std::function<Read(const DbRow&)> read = [](const DbRow& row) {
        return Read{row.text(1), row.integer(2), row.value(2)};
    };
    const QList<Read> rows = *runTask(db.queryAs<Read>("SELECT id, body, n FROM note ORDER BY id", {}, read));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].text, "one");
    EXPECT_FALSE(rows[0].integer) << "NULL is no integer";
    EXPECT_FALSE(rows[0].value.isValid());
    EXPECT_EQ(rows[1].integer, 7);
    EXPECT_EQ(rows[1].value, QVariant(qint64(7)));

    // An exception thrown by the row function comes back as a DbError with the same text;
    // failureOf would not catch the std::invalid_argument itself.
    const std::function<int(const DbRow&)> refuse = [](const DbRow&) -> int { throw std::invalid_argument("bad row"); };
    EXPECT_EQ(failureOf(db.queryAs<int>("SELECT id FROM note", {}, refuse)).message(), "bad row");
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, RefusesWhatWouldLetTextBecomeSql)
{
    Database db = openDb("notes.db");
    struct Case {
        const char* what;
        QCoro::Task<qint64> task;
    };
    std::vector<Case> cases;
    cases.push_back({"two statements", db.execute("UPDATE note SET n = 1; DROP TABLE note")});
    // Two placeholders but one value: this has to fail rather than run with the id left unbound.
    cases.push_back({"missing value", db.execute("UPDATE note SET n = ? WHERE id = ?", {1})});
    // SQL cannot bind a table or column name as a value, so names become part of the statement
    // text and need a check of their own.
    cases.push_back({"table name", db.insertOrReplace("note; DROP TABLE note", {{"id", 1}})});
    cases.push_back({"column name", db.insertOrReplace("note", {{"id) VALUES (1); --", 1}})});
    for (auto& c : cases)
        EXPECT_NE(failureOf(std::move(c.task)).message(), "") << c.what;
    // The table is still listed in the schema, so none of the DROP TABLE texts was run.
    EXPECT_EQ(rowsOf(db, "SELECT name FROM sqlite_master WHERE name = 'note'").size(), 1);
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, UpgradesAnOlderFileStepByStepKeepingItsRows)
{
    {
        // Leaves a file at version 2 with one row, the starting point for the upgrade below.
        const DbSchema v2{.version = 2, .onCreate = {"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT)"}};
        Database old = openDb("up.db", v2);
        runTask(old.insertOrReplace("t", {{"id", 1}, {"a", "kept"}}));
        runVoidTask(old.close());
    }
    // From version 2 just the steps for 3 and 4 run. In step 3 the first statement fails because
    // column a exists already; ignoreFailures lets the second one still add b.
    std::vector<DbUpgradeStep> steps{
        {.version = 2, .statements = {"ALTER TABLE t ADD COLUMN never TEXT"}}, // the file is already at 2
        {.version = 3,
         .statements = {"ALTER TABLE t ADD COLUMN a TEXT", "ALTER TABLE t ADD COLUMN b INTEGER DEFAULT 5"},
         .ignoreFailures = true},
        {.version = 4, .statements = {"CREATE TABLE u (k TEXT)"}},
    };
    // A file that already has a version goes through the upgrades and not through onCreate, so u
    // is created and x is not. That is why the lookup of both names below finds one table.
    Database db = openDb("up.db", {.version = 4, .onCreate = {"CREATE TABLE x (k)"}, .upgrades = steps});
    const auto rows = rowsOf(db, "SELECT * FROM t");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("a").toString(), "kept");
    // ADD COLUMN with a default also applies to rows already stored, so the old row reads 5.
    EXPECT_EQ(rows[0].value("b").toInt(), 5);
    EXPECT_FALSE(rows[0].contains("never"));
    EXPECT_EQ(rowsOf(db, "SELECT name FROM sqlite_master WHERE name IN ('u', 'x')").size(), 1);
    EXPECT_EQ(rowsOf(db, "PRAGMA user_version").first().first().toInt(), 4);
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, AFailedUpgradeLeavesTheFileAsItWas)
{
    Database old = openDb("notes.db");
    runTask(old.insertOrReplace("note", {{"id", 1}, {"body", "a"}}));
    runVoidTask(old.close());

    // The first statement is valid and the second is not, so the column already added has to be
    // undone together with the version change.
    const DbSchema broken{
        .version = 2,
        .upgrades = {{.version = 2, .statements = {"ALTER TABLE note ADD COLUMN extra TEXT", "NOT SQL AT ALL"}}}};
    failureOf(Database::open("notes.db", broken));
    EXPECT_EQ(connections(), 0);

    // Opened with an empty schema, which asks for no upgrade, so the checks see the file as the
    // failed attempt left it: version 1 and no extra column.
    Database db = openDb("notes.db", {});
    EXPECT_EQ(rowsOf(db, "PRAGMA user_version").first().first().toInt(), 1);
    EXPECT_FALSE(rowsOf(db, "SELECT * FROM note").first().contains("extra"));
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, ACorruptOrForeignFileFailsClearly)
{
    QFile foreign(file("foreign.db"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray(4096, 'z'));
    foreign.close();

    // The log goes to the temporary folder just for the failing open. It is set back before the
    // assertions, so one that ends the test early cannot leave it pointing there.
    setLogDir(dir.filePath("log"));
    const DbError error = failureOf(Database::open("foreign.db", kNotes));
    setLogDir({});
    EXPECT_TRUE(error.message().contains("not a database")) << error.message().toStdString();
    QFile log(dir.filePath("log/app.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("[Db] cannot open " + file("foreign.db").toUtf8() + ": file is not a database"));
    EXPECT_EQ(connections(), 0);
    EXPECT_EQ(QFile(file("foreign.db")).size(), 4096) << "the foreign file is left untouched";
}

TEST_F(DatabaseTest, OneFileHasOneConnectionWhateverTheNumberOfOpens)
{
    // Both opens are started before either is waited for, so the second request comes in without
    // the first result having been collected.
    auto first = Database::open("notes.db", kNotes);
    auto second = Database::open(file("notes.db"), kNotes); // same file by its absolute path, opened meanwhile
    Database a = *runTask(std::move(first));
    Database b = *runTask(std::move(second));
    Database other = openDb("other.db");
    // a and b share the connection to notes.db; other.db has the second one.
    EXPECT_EQ(connections(), 2);

    runTask(a.insertOrReplace("note", {{"id", 1}}));
    runVoidTask(a.close());
    // Closing the same handle twice is allowed and must not use up the share that b still holds.
    runVoidTask(a.close());
    EXPECT_EQ(rowsOf(b, "SELECT id FROM note").size(), 1) << "closing one handle leaves the other working";
    EXPECT_EQ(failureOf(a.query("SELECT 1")).message(), "database is closed");

    runVoidTask(b.close());
    runVoidTask(other.close());
    EXPECT_EQ(connections(), 0);
}

TEST_F(DatabaseTest, RepliesArriveInRequestOrder)
{
    Database db = openDb("notes.db");
    QList<int> order;
    std::vector<QCoro::Task<>> running;
    // A QCoro::Task starts running when it is created, so this loop issues all 50 requests before
    // the first wait. The next loop just waits for them.
    for (int i = 0; i < 50; ++i)
        running.push_back(recordWhenDone(db, i, &order));
    for (auto& task : running)
        runVoidTask(std::move(task));
    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected << i;
    EXPECT_EQ(order, expected);
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, AFailingBatchLeavesNothingBehind)
{
    Database db = openDb("notes.db");
    // The first two statements are valid and the third names a table that does not exist, so the
    // two inserted rows have to be rolled back.
    const QList<DbStatement> statements{DbStatement::insertOrReplace("note", {{"id", 1}}),
                                        DbStatement::insertOrReplace("note", {{"id", 2}}),
                                        DbStatement{QStringLiteral("INSERT INTO missing_table VALUES (?)"), {3}}};
    failureOf(db.batch(statements));
    EXPECT_TRUE(rowsOf(db, "SELECT id FROM note").isEmpty());

    // The same two inserts succeed without the third, which shows that the empty table above came
    // from the rollback.
    runVoidTask(db.batch(
        {DbStatement::insertOrReplace("note", {{"id", 1}}), DbStatement::insertOrReplace("note", {{"id", 2}})}));
    EXPECT_EQ(rowsOf(db, "SELECT id FROM note").size(), 2);
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, AFailedTransactionLeavesNothingAndOthersWaitForIt)
{
    Database db = openDb("notes.db");
    auto failing = db.transaction([](Database txn) -> QCoro::Task<> {
        const QVariantMap first{{"id", 1}};
        const QList<DbStatement> second{DbStatement::insertOrReplace("note", {{"id", 2}})};
        co_await txn.insertOrReplace("note", first);
        co_await txn.batch(second);
        const auto seen = co_await txn.query("SELECT id FROM note");
        // The body throws only if it sees both of its rows, so the error reaching the caller also
        // proves that a transaction reads its own uncommitted writes.
        if (seen.size() == 2)
            throw std::runtime_error("changed my mind");
    });
    // Started while the transaction is open: it must not see or keep its rows.
    auto outside = db.query("SELECT id FROM note");
    try {
        runVoidTask(std::move(failing));
        ADD_FAILURE() << "the body's error must reach the caller";
    } catch (const std::runtime_error& e) {
        // The error arrives with its own type and text, not turned into a DbError.
        EXPECT_STREQ(e.what(), "changed my mind");
    }
    EXPECT_TRUE(runTask(std::move(outside))->isEmpty());
    EXPECT_TRUE(rowsOf(db, "SELECT id FROM note").isEmpty());

    // Keeps the transaction's handle beyond the body. Once the transaction has committed, that
    // handle is refused while db goes on working.
    Database kept;
    runVoidTask(db.transaction([&kept](Database txn) -> QCoro::Task<> {
        const QVariantMap row{{"id", 3}};
        co_await txn.insertOrReplace("note", row);
        kept = txn;
    }));
    EXPECT_EQ(rowsOf(db, "SELECT id FROM note").size(), 1);
    EXPECT_EQ(failureOf(kept.query("SELECT 1")).message(), "transaction has ended");
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, OptionsSetTheJournalAndTheBusyTimeOut)
{
    Database db = openDb("chat.db", kNotes, {.walJournal = true, .busyTimeoutMs = 5000});
    EXPECT_EQ(rowsOf(db, "PRAGMA journal_mode").first().first().toString(), "wal");
    // SQLite keeps the busy timeout per connection and not in the file, so it has to be read back
    // through the same handle.
    EXPECT_EQ(rowsOf(db, "PRAGMA busy_timeout").first().first().toInt(), 5000);
    runVoidTask(db.close());
}

TEST_F(DatabaseTest, ReadOnlyNeverCreatesNorWrites)
{
    EXPECT_NE(failureOf(Database::open("absent.db", {}, {.readOnly = true})).code(), 0);
    EXPECT_FALSE(QFile::exists(file("absent.db")));

    // A read-only open cannot create the file, so a normal one makes it first and lets go of its
    // connection.
    runVoidTask(openDb("notes.db").close());
    Database ro = openDb("notes.db", {}, {.readOnly = true});
    failureOf(ro.insertOrReplace("note", {{"id", 1}}));
    // ro still holds the connection to this file, so an open that wants to write would have to
    // share it and is refused.
    EXPECT_NE(failureOf(Database::open("notes.db", kNotes)).message(), "") << "no writer on a read-only connection";
    runVoidTask(ro.close());
}

TEST_F(DatabaseTest, ShutdownFinishesQueuedWorkAndClosesEverything)
{
    Database db = openDb("notes.db");
    // Requested but not yet waited for when the shutdown comes.
    auto pending = db.insertOrReplace("note", {{"id", 1}});
    shutdownDatabases();
    EXPECT_TRUE(runTask(std::move(pending)).has_value()) << "queued work finished before the stop";
    EXPECT_EQ(connections(), 0);
    EXPECT_EQ(failureOf(db.query("SELECT 1")).message(), "database is closed");
    // Closing a handle after the shutdown is allowed, just like closing one twice.
    runVoidTask(db.close());

    // Databases can be opened again after a shutdown, and the row queued before it is found in the
    // file.
    Database again = openDb("notes.db");
    EXPECT_EQ(rowsOf(again, "SELECT id FROM note").size(), 1);
    runVoidTask(again.close());
}
