/*
 * Checks the profile rows computed from a user, a detail record and a database of option names.
 * The fixture writes that database with over(), keeps it open as a BasicDb, and rows() runs the
 * computation on it. Since code 1 in an option table is named after the table itself, a row's text
 * shows which table it was read from. The tests address rows by position, so a change in the row
 * order breaks them.
 */
#include "features/story/story_info_rows.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/storage/database.h"
#include "features/mine/basic_db.h"

#include "support/account_fixture.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Every option table the table names, each with code 1 named after the table and code 2 "second".
QStringList optionTables(const QStringList& leaveOut)
{
    // The column names are spelt out because they can't be derived from the table name:
    // t_havechildren uses children_id and t_want_children uses wantChildren_id.
    const QList<std::pair<const char*, std::pair<const char*, const char*>>> tables = {
        {"t_sex", {"sex_id", "sex_zh"}},
        {"t_marital", {"marital_id", "marital_zh"}},
        {"t_country", {"country_id", "country_zh"}},
        {"t_nation", {"nation_id", "nation_zh"}},
        {"t_shape", {"shape_id", "shape_zh"}},
        {"t_character", {"character_id", "character_zh"}},
        {"t_constellation", {"constellation_id", "constellation_zh"}},
        {"t_education", {"education_id", "education_zh"}},
        {"t_sport", {"sport_id", "sport_zh"}},
        {"t_smoke", {"smoke_id", "smoke_zh"}},
        {"t_drink", {"drink_id", "drink_zh"}},
        {"t_house", {"house_id", "house_zh"}},
        {"t_car", {"car_id", "car_zh"}},
        {"t_how_marital", {"how_marital_id", "how_marital_zh"}},
        {"t_havechildren", {"children_id", "children_zh"}},
        {"t_want_children", {"wantChildren_id", "wantChildren_zh"}},
        {"t_monthly", {"monthly_id", "monthly_zh"}},
    };
    QStringList sql;
    for (const auto& [table, cols] : tables) {
        // Skips the table itself, not just its contents, so a lookup meets a table that does not
        // exist. The two occupation tables below are made whatever the list holds.
        if (leaveOut.contains(QLatin1String(table)))
            continue;
        // With a single argument every %1 is replaced, so t_car gets the rows (1, 't_car') and (2,
        // 'second').
        sql << QStringLiteral("CREATE TABLE %1 (%2, %3)").arg(table, cols.first, cols.second)
            << QStringLiteral("INSERT INTO %1 VALUES (1, '%1'), (2, 'second')").arg(table);
    }
    // Occupation 7 is named only in the profession tree, 8 only in the profession list, 9 in both.
    sql << "CREATE TABLE t_function (function_id, function_zh, sid, pid, mid)"
        << "INSERT INTO t_function VALUES (7, 'Beekeeper', 0, 1, 5), (9, 'Tree name', 0, 1, 5)"
        << "CREATE TABLE t_profession (profession_id, profession_zh)"
        << "INSERT INTO t_profession VALUES (8, 'Listed only'), (9, 'List name')";
    return sql;
}

// The database is declared after the account whose folder it works in, so it is also destroyed
// first.
struct StoryInfoRowsTest : ::testing::Test {
    AccountFixture account;
    std::unique_ptr<BasicDb> basic;

    void SetUp() override { ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en"))); }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp failed, and then no database has been made yet.
        // Closing is a task, so it is run to its end here before the object is destroyed.
        if (basic)
            runVoidTask(basic->close());
    }

    // Writes a new option file without the tables in leaveOut and opens a BasicDb on it. The
    // fixture owns the result: the pointer holds until the next call or the end of the test.
    BasicDb* over(const QStringList& leaveOut = {})
    {
        const QString path = account.dir.filePath("basic.db");
        // CREATE TABLE fails on a table that already exists, so a file from an earlier call has to
        // go first.
        QFile::remove(path);
        auto db = runTask(Database::open(path));
        EXPECT_TRUE(db.has_value());
        for (const QString& sql : optionTables(leaveOut))
            EXPECT_TRUE(runTask(db->execute(sql)).has_value()) << sql.toStdString();
        // The writing connection is closed before the path is handed on, so the finished file is
        // what the BasicDb gets.
        EXPECT_TRUE(runVoidTask(db->close()));
        basic = std::make_unique<BasicDb>(BasicDb::Sources{.databaseAsset = path, .folder = account.dataPath()});
        return basic.get();
    }
    // Sets the fifteen coded fields of the detail record to one value. Profession and city keep
    // what empty() gave them, and sex and marital belong to User, so tests set those four on their
    // own.
    static UserInfo allCodes(qint64 code)
    {
        UserInfo info = UserInfo::empty();
        for (qint64* field : {&info.country, &info.shape, &info.disposition, &info.sport, &info.nation, &info.education,
                              &info.salary, &info.constellation, &info.house, &info.car, &info.isSmoke, &info.isDrink,
                              &info.howMarital, &info.isChildren, &info.wantChildren})
            *field = code;
        return info;
    }
    // A failed computation is reported here and comes back as an empty list. Callers that index
    // with [] must therefore check the size first with an ASSERT.
    QList<StoryInfoRows::Row> rows(std::optional<User> user, UserInfo info, BasicDb* db)
    {
        auto computed = runTask(StoryInfoRows::compute(std::move(user), std::move(info), db));
        EXPECT_TRUE(computed.has_value());
        return computed.value_or(QList<StoryInfoRows::Row>());
    }
    static QStringList values(const QList<StoryInfoRows::Row>& rows)
    {
        QStringList out;
        for (const auto& row : rows)
            out << row.value;
        return out;
    }
};

} // namespace

TEST_F(StoryInfoRowsTest, TheTwentySixRowsInOrderNameEveryCode)
{
    User user;
    user.nickname = "Alice";
    user.level = 4;
    user.sex = 1;
    user.born = "1999-12-31";
    user.marital = 2;
    UserInfo info = allCodes(1);
    // The city has no option table here; its number is shown as text, so 310 appears as "310" in
    // row 9.
    info.city = 310;
    info.bornAddress = "Harbour";
    info.nowAddress = "Hill Road 1";
    info.height = "168cm";
    info.weight = "55kg";
    info.profession = 7;
    const auto got = rows(user, info, over());
    ASSERT_EQ(got.size(), StoryInfoRows::kCount);
    EXPECT_EQ(got.first().label, AppStrings::nickname());
    EXPECT_EQ(got.last().label, AppStrings::wantChildren());
    EXPECT_EQ(got[16].label, AppStrings::occupation());
    // Field and table names differ in places: disposition reads t_character in row 7 and salary
    // reads t_monthly in row 17. Marital is 2, which is why row 4 says "second".
    EXPECT_EQ(values(got),
              QStringList({"Alice",          "4",         "t_sex",       "1999-12-31",      "second",
                           "t_country",      "t_shape",   "t_character", "t_sport",         "310",
                           "t_nation",       "Harbour",   "Hill Road 1", "168cm",           "55kg",
                           "t_education",    "Beekeeper", "t_monthly",   "t_constellation", "t_house",
                           "t_car",          "t_smoke",   "t_drink",     "t_how_marital",   "t_havechildren",
                           "t_want_children"}));
}

struct OccupationCase {
    const char* name;
    qint64 code;
    QString shown;
};

TEST_F(StoryInfoRowsTest, OccupationComesFromTheProfessionTreeFirst)
{
    BasicDb* db = over();
    const QList<OccupationCase> cases = {
        {"tree only", 7, "Beekeeper"},           {"list only", 8, "Listed only"},
        {"both: the tree wins", 9, "Tree name"}, {"neither", 44, StoryInfoRows::unset()},
        {"zero", 0, StoryInfoRows::unset()},     {"negative", -3, StoryInfoRows::unset()},
    };
    for (const OccupationCase& c : cases) {
        UserInfo info = UserInfo::empty();
        info.profession = c.code;
        // value(16) gives a default row when the list is too short, so a failed computation ends
        // as a failed comparison and not as an index out of range.
        EXPECT_EQ(rows(std::nullopt, info, db).value(16).value, c.shown) << c.name;
    }
}

TEST_F(StoryInfoRowsTest, NoRecordAndUnsetCodesShowEmptyValuesAndThePlaceholder)
{
    BasicDb* db = over();
    // The tables hold only the codes 1 and 2, so these are the zero, a negative and an unknown
    // code.
    for (const qint64 code : {qint64(0), qint64(-1), qint64(99)}) {
        const auto got = rows(std::nullopt, allCodes(code), db);
        ASSERT_EQ(got.size(), StoryInfoRows::kCount);
        EXPECT_EQ(got[0].value, "");
        EXPECT_EQ(got[1].value, "0");
        EXPECT_EQ(got[3].value, "");
        EXPECT_EQ(got[9].value, "") << "a city of 0 shows nothing";
        // Rows 11 to 14 are free text, not codes, and are left out. Rows 2 and 4 have no user to
        // read from and row 16 keeps the profession of empty(), so these three show the
        // placeholder whatever the code is.
        for (const int codeRow : {2, 4, 5, 6, 7, 8, 10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25})
            EXPECT_EQ(got[codeRow].value, "待设置") << "code " << code << " row " << codeRow;
    }
}

TEST_F(StoryInfoRowsTest, ATableMissingFromTheFileLeavesOnlyItsRowUnset)
{
    const auto got = rows(std::nullopt, allCodes(1), over({"t_car", "t_sex"}));
    ASSERT_EQ(got.size(), StoryInfoRows::kCount);
    // The failed lookup stays inside its own row: car, row 20, falls back to the placeholder,
    // while its neighbours 19 and 21 still get their names and the computation as a whole
    // succeeds.
    EXPECT_EQ(got[20].value, StoryInfoRows::unset());
    EXPECT_EQ(got[19].value, "t_house");
    EXPECT_EQ(got[21].value, "t_smoke");
}
