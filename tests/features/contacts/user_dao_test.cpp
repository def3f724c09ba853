/*
 * Checks the store of members and their permissions against real SQLite files. The DAO is one
 * shared instance that follows the current account, so SetUp names an account before a test starts
 * and TearDown closes the store again. Results are read back through the DAO or, for columns and
 * versions as they stand in the file, through a second connection. The upgrade test builds older
 * files by hand and lets the DAO's first read bring them up to date.
 */
#include "features/contacts/user_dao.h"

#include "core/storage/db_error.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct UserDaoTest : ::testing::Test {
    AccountFixture fixture;
    FakeClock clock;
    UserDao& dao = UserDao::instance();

    void SetUp() override { fixture.setAccount("me"); }
    void TearDown() override
    {
        // The shared DAO outlives the test, so its connection is closed here, while the fixture
        // still exists. The count then shows whether the test left another one open.
        runVoidTask(dao.close());
        EXPECT_EQ(AccountFixture::openConnections(), 0);
    }

    // The nickname is the name in capitals, "ANN" for "ann", so a mix-up of the two columns would
    // show.
    static User user(const QString& name, qint64 score = 0)
    {
        User u;
        u.username = name;
        u.nickname = name.toUpper();
        u.score = score;
        return u;
    }
    // Reads the file of account "me" over a connection of its own, and closes it before returning
    // so that it does not count as open in TearDown.
    QList<QVariantMap> rows(const QString& sql)
    {
        Database db = *runTask(Database::open(fixture.dbFile("tavenor_me_user.db")));
        auto result = *runTask(db.query(sql));
        runVoidTask(db.close());
        return result;
    }
};

} // namespace

TEST_F(UserDaoTest, KeepsMembersAndPermissionsOfTheAccount)
{
    runVoidTask(dao.saveUser(user("ann", 5)));
    const auto ann = *runTask(dao.getUser("ann"));
    ASSERT_TRUE(ann.has_value());
    EXPECT_EQ(ann->nickname, "ANN");
    EXPECT_EQ(ann->score, 5);
    // user() sets no update_time: the store stamps the row from the clock.
    EXPECT_EQ(rows("SELECT update_time FROM user").first().value("update_time").toLongLong(), clock.nowMs());
    EXPECT_FALSE(runTask(dao.getUser("nobody"))->has_value());

    UserPerm perm;
    perm.username = "ann";
    perm.sendVideo = 1;
    perm.seeUser = "bob,carl";
    runVoidTask(dao.saveUserPerm(perm));
    // A second save under the same name must replace the first record, not fail on the existing
    // key.
    perm.canReadBook = 1;
    runVoidTask(dao.saveUserPerm(perm));
    EXPECT_EQ(*runTask(dao.getUserPermByUsername("ann")), perm);
    // An unknown name gives a default record here, where getUser gives an empty optional.
    EXPECT_EQ(*runTask(dao.getUserPermByUsername("nobody")), UserPerm{});
}

TEST_F(UserDaoTest, PatchesOnlyExistingRowsAndListsTheLatestWriteFirst)
{
    runVoidTask(dao.saveUser(user("a")));
    // The steps give the writes different times. With a start at t, a is saved at t, b at t + 10,
    // and the new avatar moves a to t + 20, so a is listed before b.
    clock.advance(10);
    runVoidTask(dao.saveUser(user("b")));
    clock.advance(10);
    runVoidTask(dao.updateAvatar("a", "av/a2.jpg"));
    // There is no row for ghost, and an update must not create one: the list below stays at two.
    runVoidTask(dao.updateScore("ghost", 99));

    const QList<User> all = *runTask(dao.getAllUsers());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].username, "a");
    EXPECT_EQ(all[0].avatar, "av/a2.jpg");
    EXPECT_EQ(all[1].username, "b");
    EXPECT_FALSE(runTask(dao.getUser("ghost"))->has_value());
}

TEST_F(UserDaoTest, AnEmptyUserNameWritesNothingAndOpensNothing)
{
    runVoidTask(dao.saveUser(user("")));
    runVoidTask(dao.updateAvatar("", "x"));
    runVoidTask(dao.saveUserPerm(UserPerm{}));
    EXPECT_FALSE(runTask(dao.getUser(""))->has_value());
    // Has to come before the permission read below, which creates the file even for an empty name.
    EXPECT_FALSE(QFile::exists(fixture.dbFile("tavenor_me_user.db")));

    EXPECT_EQ(*runTask(dao.getUserPermByUsername("")), UserPerm{});
    EXPECT_TRUE(QFile::exists(fixture.dbFile("tavenor_me_user.db"))) << "this one opens the file";
}

TEST_F(UserDaoTest, FollowsTheAccount)
{
    runVoidTask(dao.saveUser(user("seen-by-me")));
    // With this second argument the file name starts with skelby_, where the files of "me" start
    // with tavenor_. The read on the next line is what creates the file.
    fixture.setAccount("other", "Overseas");
    EXPECT_FALSE(runTask(dao.getUser("seen-by-me"))->has_value());
    EXPECT_TRUE(QFile::exists(fixture.dbFile("skelby_other_user.db")));
    fixture.setAccount("me");
    EXPECT_TRUE(runTask(dao.getUser("seen-by-me"))->has_value());
    // After two changes of account one connection is open, so the DAO lets go of the old file when
    // it moves on.
    EXPECT_EQ(AccountFixture::openConnections(), 1);
}

// Files as earlier versions of the store left them, each with a row of both tables where it had them.
TEST_F(UserDaoTest, UpgradesEveryOlderVersionKeepingEveryRow)
{
    const QString userV1 = "CREATE TABLE user (username TEXT PRIMARY KEY, nickname TEXT DEFAULT '', avatar TEXT "
                           "DEFAULT '', score INTEGER DEFAULT 0, mobile TEXT DEFAULT '', sex INTEGER DEFAULT 0, "
                           "born TEXT DEFAULT '', marital INTEGER DEFAULT 0, level INTEGER DEFAULT 0, roleid "
                           "INTEGER DEFAULT 0, create_time TEXT DEFAULT '', edit_time TEXT DEFAULT '', "
                           "update_time INTEGER DEFAULT 0)";
    // The search text includes the closing parenthesis, so the three new columns go in at the end
    // of the column list.
    const QString userV2 = QString(userV1).replace("update_time INTEGER DEFAULT 0)",
                                                   "update_time INTEGER DEFAULT 0, plate INTEGER DEFAULT 0, "
                                                   "locked INTEGER DEFAULT 0, email TEXT DEFAULT '')");
    QStringList permColumns{"username TEXT PRIMARY KEY"};
    // The older tables are built from today's lists minus the two switches that came later. A
    // switch added to the list in future must be left out here too, or these tables would already
    // have its column.
    for (const auto& s : UserPerm::switches())
        if (QLatin1String(s.key) != "can_change_server" && QLatin1String(s.key) != "can_read_book")
            permColumns << QLatin1String(s.key) + " INTEGER DEFAULT 0";
    for (const auto& t : UserPerm::texts())
        permColumns << QLatin1String(t.key) + " TEXT DEFAULT ''";
    const QString permV3 = "CREATE TABLE user_perm (" + permColumns.join(", ") + ")";
    const QString permV4 =
        "CREATE TABLE user_perm (" + permColumns.join(", ") + ", can_change_server INTEGER DEFAULT 0)";
    const QString userRow = "INSERT INTO user (username, nickname, score) VALUES ('old', 'Old', 3)";
    const QString permRow = "INSERT INTO user_perm (username, see_user) VALUES ('old', 'x,y')";

    struct Case {
        int version;
        QStringList statements;
    };
    // Versions 1 and 2 have no permission table, so the upgrade has to create it. Version 4
    // differs from 3 by can_change_server, and none of them has can_read_book.
    const std::vector<Case> cases{
        {1, {userV1, userRow}},
        {2, {userV2, userRow}},
        {3, {userV2, userRow, permV3, permRow}},
        {4, {userV2, userRow, permV4, permRow}},
    };
    for (const Case& c : cases) {
        // The DAO must let go of the file before it is deleted and rebuilt.
        runVoidTask(dao.close());
        const QString file = fixture.dbFile("tavenor_me_user.db");
        QFile::remove(file);
        {
            Database db = *runTask(Database::open(file));
            for (const QString& sql : c.statements)
                runTask(db.execute(sql));
            runTask(db.execute(QString("PRAGMA user_version = %1").arg(c.version)));
            runVoidTask(db.close());
        }
        SCOPED_TRACE(c.version);
        // The first call after close() opens the file, and with that runs the upgrade.
        const auto old = *runTask(dao.getUser("old"));
        ASSERT_TRUE(old.has_value());
        EXPECT_EQ(old->score, 3);
        runVoidTask(dao.saveUser(user("new", 1)));
        EXPECT_EQ(runTask(dao.getAllUsers())->size(), 2);

        // Sets the two switches the older tables lack, so a column left out by an upgrade would
        // show in the comparison.
        UserPerm full;
        full.username = "new";
        full.canChangeServer = 1;
        full.canReadBook = 1;
        runVoidTask(dao.saveUserPerm(full));
        EXPECT_EQ(*runTask(dao.getUserPermByUsername("new")), full);
        if (c.version >= 3) {
            EXPECT_EQ(runTask(dao.getUserPermByUsername("old"))->seeUser, "x,y");
        }
        EXPECT_EQ(rows("PRAGMA user_version").first().first().toInt(), 5);
        // The width must be the same from each starting version, whether the table was created or
        // extended.
        EXPECT_EQ(rows("SELECT * FROM user_perm WHERE username = 'new'").first().size(), 30);
    }
}

TEST_F(UserDaoTest, ACorruptFileFailsTheCallNotTheApp)
{
    QFile junk(fixture.dbFile("tavenor_me_user.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 2048 letters q are no SQLite file, as the header is wrong.
    junk.write(QByteArray(2048, 'q'));
    junk.close();
    EXPECT_THROW(runTask(dao.getUser("ann")), DbError);
    // A second call must fail in the same way, so the failed opening may not pass for an open
    // store.
    EXPECT_THROW(runVoidTask(dao.saveUser(user("ann"))), DbError);
}
