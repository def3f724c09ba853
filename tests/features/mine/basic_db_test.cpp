/*
 * Checks how BasicDb turns lookup tables into option lists, name and code lookups, a profession
 * tree and birthday lists. BasicDb works on a copy of a database asset in the account's data
 * folder, so part of the tests concern when that copy is made, kept or replaced. Tests run either
 * on the shipped asset or on small SQLite files that makeDb() writes and over() hands in. A test
 * that reopens the database closes the old one first, as an app restart would.
 */
#include "features/mine/basic_db.h"

#include "core/storage/database.h"

#include "support/account_fixture.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The tables that options(), idByName() and nameById() are expected to know. t_function is left
// out because it is read only through the tree and functionNameById(); a later test expects it to
// be refused as a table name.
const QStringList kTables = {"t_sex",           "t_marital",       "t_country",   "t_nation",      "t_shape",
                             "t_character",     "t_constellation", "t_education", "t_sport",       "t_smoke",
                             "t_drink",         "t_house",         "t_car",       "t_how_marital", "t_havechildren",
                             "t_want_children", "t_movie",         "t_music",     "t_monthly",     "t_profession"};

// Writes an SQLite file made of the statements, with the given user_version.
void makeDb(const QString& path, const QStringList& statements, int version = 1)
{
    // CREATE TABLE would fail on a table left from an earlier call, and one test rewrites an asset
    // at the same path.
    QFile::remove(path);
    auto db = runTask(Database::open(path));
    ASSERT_TRUE(db.has_value());
    for (const QString& sql : statements)
        ASSERT_TRUE(runTask(db->execute(sql)).has_value()) << sql.toStdString();
    ASSERT_TRUE(runTask(db->execute(QStringLiteral("PRAGMA user_version = %1").arg(version))).has_value());
    // Closed here so that BasicDb finds a finished file when it copies the asset.
    ASSERT_TRUE(runVoidTask(db->close()));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct BasicDbTest : ::testing::Test {
    AccountFixture account;
    // Has to follow account, whose directory its initializer uses.
    QString assets = account.dir.filePath("assets");
    std::unique_ptr<BasicDb> db;

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(assets)); }
    // Tests that only read static lists or never build a BasicDb leave db empty.
    void TearDown() override
    {
        if (db)
            runVoidTask(db->close());
    }

    // Sets only the folder, so the asset paths keep the defaults of Sources.
    BasicDb& shipped()
    {
        db = std::make_unique<BasicDb>(BasicDb::Sources{.folder = account.dataPath()});
        return *db;
    }
    // Replaces the current BasicDb, so a reference returned by an earlier call is no longer valid.
    // Tests that call this repeatedly go through db instead. The data folder stays the same, which
    // lets a new object find the copy of the previous one.
    BasicDb& over(const QString& asset, const QString& birthday = {})
    {
        db = std::make_unique<BasicDb>(
            BasicDb::Sources{.databaseAsset = asset, .birthdayAsset = birthday, .folder = account.dataPath()});
        return *db;
    }
    // The version is part of the file name, so assets of different versions lie side by side while
    // the same version is overwritten.
    QString fixtureAsset(const QStringList& statements, int version = 1)
    {
        const QString path = QDir(assets).filePath(QStringLiteral("basic-v%1.db").arg(version));
        makeDb(path, statements, version);
        return path;
    }
};

} // namespace

TEST_F(BasicDbTest, TheShippedAssetHoldsEveryTableWithUniqueNamedPositiveCodes)
{
    BasicDb& basic = shipped();
    for (const QString& table : kTables) {
        const auto names = runTask(basic.options(table));
        ASSERT_TRUE(names.has_value()) << table.toStdString();
        // More than one entry means at least one real row after the placeholder.
        ASSERT_GT(names->size(), 1) << table.toStdString();
        EXPECT_EQ(names->first(), BasicDb::placeholder());
        const QStringList rows = names->mid(1);
        EXPECT_FALSE(rows.contains(BasicDb::placeholder())) << table.toStdString();
        // A set drops repeats, so equal sizes prove the names unique. Two rows with one name would
        // leave idByName() unable to tell their codes apart.
        EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size()) << table.toStdString();
        for (const QString& name : rows) {
            const auto code = runTask(basic.idByName(table, name));
            ASSERT_TRUE(code.has_value());
            EXPECT_GT(*code, 0) << table.toStdString() << " " << name.toStdString();
            // Name to code and back has to end at the same name, or a saved choice would show as
            // another one.
            EXPECT_EQ(*runTask(basic.nameById(table, *code)), name);
        }
    }
    // The profession tree has three levels; an empty category or subcategory would give the user a
    // branch with nothing to choose, so both are ruled out for the shipped data.
    const auto tree = runTask(basic.professionTree());
    ASSERT_TRUE(tree.has_value());
    ASSERT_FALSE(tree->isEmpty());
    for (const FunctionCategory& category : *tree) {
        ASSERT_FALSE(category.subs.isEmpty()) << category.name.toStdString();
        for (const FunctionSub& sub : category.subs) {
            ASSERT_FALSE(sub.items.isEmpty()) << sub.name.toStdString();
            for (const FunctionSubItem& item : sub.items) {
                EXPECT_GT(item.id, 0);
                EXPECT_NE(item.name, BasicDb::placeholder());
                EXPECT_EQ(*runTask(basic.functionNameById(item.id)), item.name);
            }
        }
    }

    const auto lists = runTask(basic.birthdayData());
    ASSERT_TRUE(lists.has_value());
    const QStringList years = lists->value("year");
    const QStringList months = lists->value("month");
    ASSERT_GT(years.size(), 1);
    EXPECT_EQ(years.first(), BasicDb::placeholder());
    EXPECT_TRUE(years.contains("2000"));
    // Everything after the placeholder must parse as a number, since the years are used in dates.
    for (const QString& year : years.mid(1)) {
        bool ok = false;
        year.toInt(&ok);
        EXPECT_TRUE(ok) << year.toStdString();
    }
    QStringList twelve;
    for (int m = 1; m <= 12; ++m)
        twelve << QString::number(m);
    EXPECT_EQ(months.mid(1), twelve);
    EXPECT_EQ(months.first(), BasicDb::placeholder());
}

TEST_F(BasicDbTest, CodesBelowOneAndUnlistedTablesNeverReachTheFile)
{
    BasicDb& basic = shipped();
    EXPECT_EQ(*runTask(basic.nameById("t_sex", 0)), "");
    EXPECT_EQ(*runTask(basic.nameById("t_sex", -3)), "");
    EXPECT_EQ(*runTask(basic.functionNameById(0)), "");
    // Checked before the lookups with code 9999 below, which are valid codes for a listed table
    // and may create the copy.
    EXPECT_FALSE(QFile::exists(basic.copyPath())) << "a code below 1 copied the asset";

    // Names that are not in the map are never put into a query, however they look.
    for (const QString& table : {QStringLiteral("t_function"), QStringLiteral("sqlite_master"),
                                 QStringLiteral("t_sex; DROP TABLE t_sex"), QStringLiteral("T_SEX")}) {
        EXPECT_EQ(*runTask(basic.nameById(table, 1)), "") << table.toStdString();
        EXPECT_EQ(*runTask(basic.idByName(table, "男")), 0) << table.toStdString();
        EXPECT_EQ(*runTask(basic.options(table)), QStringList{BasicDb::placeholder()}) << table.toStdString();
    }
    EXPECT_EQ(*runTask(basic.idByName("t_sex", BasicDb::placeholder())), 0);
    EXPECT_EQ(*runTask(basic.nameById("t_sex", 9999)), "");
    EXPECT_EQ(*runTask(basic.functionNameById(9999)), "");
    // The placeholder and two rows: the table is still whole after the name that carried a DROP
    // statement.
    EXPECT_EQ(runTask(basic.options("t_sex"))->size(), 3);
}

TEST(BasicDbListsTest, HeightsAndWeightsRunFromThePlaceholderOverTheirRange)
{
    const QStringList heights = BasicDb::heights();
    // The placeholder plus the 111 values from 130 to 240, both ends included.
    ASSERT_EQ(heights.size(), 112);
    EXPECT_EQ(heights[0], BasicDb::placeholder());
    EXPECT_EQ(heights[1], "130cm");
    EXPECT_EQ(heights.last(), "240cm");
    const QStringList weights = BasicDb::weights();
    // The placeholder plus the 101 values from 30 to 130.
    ASSERT_EQ(weights.size(), 102);
    EXPECT_EQ(weights[0], BasicDb::placeholder());
    EXPECT_EQ(weights[1], "30kg");
    EXPECT_EQ(weights.last(), "130kg");
}

TEST_F(BasicDbTest, OptionsFollowTheCodesAndOddStoredValuesReadLeniently)
{
    // The columns have no declared type, so SQLite keeps 'x' as text next to the integers. The
    // rows are inserted out of order to show that the list is sorted by code: 1, 2, 3, then the
    // text code, which SQLite sorts after numbers. The NULL name reads as an empty string and
    // keeps its place.
    BasicDb& basic = over(fixtureAsset({
        "CREATE TABLE t_sex (sex_id, sex_zh)",
        "INSERT INTO t_sex VALUES (2, 'B'), (1, 'A'), (3, NULL), ('x', 'X')",
    }));
    EXPECT_EQ(*runTask(basic.options("t_sex")), QStringList({BasicDb::placeholder(), "A", "B", "", "X"}));
    EXPECT_EQ(*runTask(basic.idByName("t_sex", "B")), 2);
    EXPECT_EQ(*runTask(basic.idByName("t_sex", "X")), 0); // a stored code that is no number
    EXPECT_EQ(*runTask(basic.nameById("t_sex", 3)), "");
    // A table of the map missing from the file is the caller's error.
    EXPECT_ANY_THROW(runTask(basic.options("t_car")));
}

TEST_F(BasicDbTest, TheTreeKeepsCodeOrderPutsBadCodesLastAndDropsRepeats)
{
    // Rows are linked by sid: a category has pid 0, a subcategory carries its category's sid in
    // pid, and an item carries its subcategory's sid in mid. Sub A has sid 5 and pid 1, so it
    // belongs to First, and items with mid 5 belong to Sub A.
    BasicDb& basic = over(fixtureAsset({
        "CREATE TABLE t_function (function_id, function_zh, sid, pid, mid)",
        // Two categories (the second without subcategories), listed out of code order.
        "INSERT INTO t_function VALUES (20, 'Second', 2, 0, 0), (10, 'First', 1, 0, 0)",
        // Subcategories of First: sid 0 is left out, a repeated sid appears once.
        "INSERT INTO t_function VALUES (11, 'Sub A', 5, 1, 0), (12, 'Zero sid', 0, 1, 0), (13, 'Sub A again', 5, 1, 0),"
        " (14, 'Sub B', 6, 1, 0)",
        // Items of Sub A: a code 0 and a code that is no number go last; a repeated name appears once.
        "INSERT INTO t_function VALUES (0, 'Zero', 0, 1, 5), (30, 'Item one', 0, 1, 5), ('abc', 'Letters', 0, 1, 5),"
        " (31, 'Item two', 0, 1, 5), (32, 'Item one', 0, 1, 5)",
    }));
    const auto tree = runTask(basic.professionTree());
    ASSERT_TRUE(tree.has_value());
    ASSERT_EQ(tree->size(), 2);
    EXPECT_EQ((*tree)[0].name, "First");
    EXPECT_EQ((*tree)[1].name, "Second");
    EXPECT_TRUE((*tree)[1].subs.isEmpty());
    const QList<FunctionSub>& subs = (*tree)[0].subs;
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0].name, "Sub A");
    EXPECT_EQ(subs[0].sid, 5);
    EXPECT_EQ(subs[1].name, "Sub B");
    EXPECT_TRUE(subs[1].items.isEmpty());
    // Codes 30 and 31 come in order and 32 is dropped because its name was already taken by 30.
    // 'abc' reads as 0, so it joins Zero at the end, although 0 would sort first as a number.
    const QList<FunctionSubItem> expected = {{30, "Item one"}, {31, "Item two"}, {0, "Zero"}, {0, "Letters"}};
    EXPECT_EQ(subs[0].items, expected);
}

TEST_F(BasicDbTest, AMissingCopyIsCopiedAgainAndOnlyANewerAssetReplacesOne)
{
    const QStringList v1 = {"CREATE TABLE t_sex (sex_id, sex_zh)", "INSERT INTO t_sex VALUES (1, 'old')"};
    const QStringList v2 = {"CREATE TABLE t_sex (sex_id, sex_zh)", "INSERT INTO t_sex VALUES (1, 'new')"};
    const QString first = fixtureAsset(v1, 1);
    // The path is known before any copy exists; the first lookup below is what creates the file.
    const QString path = over(first).copyPath();
    EXPECT_EQ(*runTask(db->nameById("t_sex", 1)), "old");
    ASSERT_TRUE(runVoidTask(db->close()));

    // The same version with other rows leaves the copy alone.
    makeDb(first, v2, 1);
    // A new BasicDb stands for the next start of the app. It compares versions, not contents: 1
    // against 1 keeps 'old', so changed rows need a higher user_version to reach existing users.
    over(first);
    EXPECT_EQ(*runTask(db->nameById("t_sex", 1)), "old");
    ASSERT_TRUE(runVoidTask(db->close()));

    // A deleted copy is copied again.
    ASSERT_TRUE(QFile::remove(path));
    over(first);
    EXPECT_EQ(*runTask(db->nameById("t_sex", 1)), "new");
    ASSERT_TRUE(runVoidTask(db->close()));

    // A newer asset replaces the copy; an older one does not.
    const QString newer =
        fixtureAsset({"CREATE TABLE t_sex (sex_id, sex_zh)", "INSERT INTO t_sex VALUES (1, 'v3')"}, 3);
    over(newer);
    EXPECT_EQ(*runTask(db->nameById("t_sex", 1)), "v3");
    ASSERT_TRUE(runVoidTask(db->close()));
    // Version 2 is above the very first copy but below the present one, which came from version 3,
    // so the comparison has to be with the copy now on disk.
    over(fixtureAsset(v1, 2));
    EXPECT_EQ(*runTask(db->nameById("t_sex", 1)), "v3");
    ASSERT_TRUE(runVoidTask(db->close()));

    // A copy cut short by an interrupted write of an earlier version is no database: it is replaced.
    writeFile(path, "SQLite format 3");
    over(newer);
    EXPECT_EQ(*runTask(db->nameById("t_sex", 1)), "v3");
    // The copy is the sole file in the folder, so neither the replacement nor the broken file left
    // anything beside it.
    EXPECT_EQ(QDir(account.dataPath()).entryList(QDir::Files), QStringList{QString::fromLatin1(BasicDb::kFileName)});
}

TEST_F(BasicDbTest, AMissingAssetFailsTheCallerAndTheNextCallTriesAgain)
{
    const QString asset = QDir(assets).filePath("later.db");
    BasicDb& basic = over(asset);
    // Opening a missing path with SQLite can create an empty database. The check after this call
    // makes sure that no such file is left to pass for a real copy later.
    EXPECT_ANY_THROW(runTask(basic.options("t_sex")));
    EXPECT_FALSE(QFile::exists(basic.copyPath()));
    makeDb(asset, {"CREATE TABLE t_sex (sex_id, sex_zh)", "INSERT INTO t_sex VALUES (1, 'A')"});
    // The same object is used again, so a failed first open must not be remembered as the final
    // result.
    EXPECT_EQ(*runTask(basic.nameById("t_sex", 1)), "A");
}

TEST_F(BasicDbTest, TwoFirstCallsShareOneCopyAndOneOpen)
{
    BasicDb& basic = shipped();
    // Counted after the object is built, so the difference below is what the two lookups open.
    const int before = AccountFixture::openConnections();
    std::optional<QString> a, b;
    // The lambdas are named locals because a coroutine lambda reads its captures from the lambda
    // object, which has to live until the coroutine ends.
    auto first = [&]() -> QCoro::Task<> { a = co_await basic.nameById("t_sex", 1); };
    auto second = [&]() -> QCoro::Task<> { b = co_await basic.nameById("t_sex", 2); };
    auto t1 = first();
    // Started before the first is awaited to its end, so the second call can arrive while the copy
    // and the open are still under way.
    auto t2 = second();
    ASSERT_TRUE(waitUntil([&] { return a.has_value() && b.has_value(); }));
    EXPECT_FALSE(a->isEmpty());
    EXPECT_FALSE(b->isEmpty());
    EXPECT_EQ(AccountFixture::openConnections(), before + 1);
    EXPECT_EQ(QDir(account.dataPath()).entryList(QDir::Files), QStringList{QString::fromLatin1(BasicDb::kFileName)});
}

TEST_F(BasicDbTest, BirthdayListsTakeTextFormsAndEmptyListsForWhatIsMissing)
{
    const QString path = QDir(assets).filePath("birthday.json");
    struct Case {
        QByteArray json;
        QStringList year, month, day;
    };
    // Numbers and null inside a list become text, so 1990 gives "1990" and 2.5 gives "2.5". A
    // value that is no list, such as "1990" or {}, gives an empty list, and so does a root that is
    // no object.
    const QList<Case> cases = {
        {R"({"year": [1990, "1991"]})", {"1990", "1991"}, {}, {}},
        {R"({"year": "1990", "month": ["1", 2.5, null], "day": {}})", {}, {"1", "2.5", "null"}, {}},
        {R"([1, 2])", {}, {}, {}},
    };
    // The database asset does not exist, which shows that the birthday lists do not depend on it.
    BasicDb& basic = over(QDir(assets).filePath("none.db"), path);
    for (const Case& c : cases) {
        // Rewritten for the same BasicDb, so each call has to read the file again instead of
        // keeping the first answer.
        writeFile(path, c.json);
        const auto lists = runTask(basic.birthdayData());
        ASSERT_TRUE(lists.has_value()) << c.json.toStdString();
        EXPECT_EQ(lists->keys(), QStringList({"day", "month", "year"}));
        EXPECT_EQ(lists->value("year"), c.year) << c.json.toStdString();
        EXPECT_EQ(lists->value("month"), c.month) << c.json.toStdString();
        EXPECT_EQ(lists->value("day"), c.day) << c.json.toStdString();
    }
    // Odd shapes are tolerated, but text that does not parse and a missing file are errors for the
    // caller.
    writeFile(path, "{not json");
    EXPECT_ANY_THROW(runTask(basic.birthdayData()));
    QFile::remove(path);
    EXPECT_ANY_THROW(runTask(basic.birthdayData()));
}
