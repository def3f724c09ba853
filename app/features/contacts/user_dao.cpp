/*
 * Keeps member and permission records in the account's user.db and reads them back. Each operation
 * asks m_db for the database before it runs its SQL, so callers need not call open first. Whole
 * records are replaced through insertOrReplace, while single columns of a member go through patch.
 * Both ways of writing a member renew update_time, which getAllUsers sorts by; permission records
 * get no such time here.
 */
#include "features/contacts/user_dao.h"

#include "core/utils/clock.h"

namespace {

const QString kUserTable = QStringLiteral("user");
const QString kPermTable = QStringLiteral("user_perm");

// The shape for new files, so it already holds plate, locked and email, which upgrade step 2 adds
// to older ones. A further column needs a place here, an upgrade step and a higher kVersion.
QString createUser()
{
    return QStringLiteral("CREATE TABLE user ("
                          "username TEXT PRIMARY KEY, nickname TEXT DEFAULT '', avatar TEXT DEFAULT '', "
                          "score INTEGER DEFAULT 0, mobile TEXT DEFAULT '', sex INTEGER DEFAULT 0, "
                          "born TEXT DEFAULT '', marital INTEGER DEFAULT 0, level INTEGER DEFAULT 0, "
                          "roleid INTEGER DEFAULT 0, plate INTEGER DEFAULT 0, locked INTEGER DEFAULT 0, "
                          "email TEXT DEFAULT '', create_time TEXT DEFAULT '', edit_time TEXT DEFAULT '', "
                          "update_time INTEGER DEFAULT 0)");
}

// Builds the table from the key lists of UserPerm, so a new switch or text gets its column in new
// files without a change here. Existing files still need an upgrade step.
QString createUserPerm()
{
    QStringList columns{QStringLiteral("username TEXT PRIMARY KEY")};
    // A key such as can_read_book becomes "can_read_book INTEGER DEFAULT 0". Keys go into the SQL
    // unquoted, so each must be a plain column name.
    for (const UserPerm::Switch& s : UserPerm::switches())
        columns << QLatin1String(s.key) + QStringLiteral(" INTEGER DEFAULT 0");
    for (const UserPerm::Text& t : UserPerm::texts())
        columns << QLatin1String(t.key) + QStringLiteral(" TEXT DEFAULT ''");
    return QStringLiteral("CREATE TABLE user_perm (%1)").arg(columns.join(QStringLiteral(", ")));
}

} // namespace

UserDao& UserDao::instance()
{
    static UserDao dao;
    return dao;
}

DbSchema UserDao::schema()
{
    // Adding a column that exists is an SQL error, as is creating a table that exists.
    // ignoreFailures lets a step pass over what a file already has; without it, step 4 would fail
    // on a table that step 3 has just made from the current key lists.
    return {.version = kVersion,
            .onCreate = {createUser(), createUserPerm()},
            .upgrades = {
                {.version = 2,
                 .statements = {QStringLiteral("ALTER TABLE user ADD COLUMN plate INTEGER DEFAULT 0"),
                                QStringLiteral("ALTER TABLE user ADD COLUMN locked INTEGER DEFAULT 0"),
                                QStringLiteral("ALTER TABLE user ADD COLUMN email TEXT DEFAULT ''")},
                 .ignoreFailures = true},
                {.version = 3, .statements = {createUserPerm()}, .ignoreFailures = true},
                // Files of version 1 or 2 already got these columns with the whole table just above.
                {.version = 4,
                 .statements = {QStringLiteral("ALTER TABLE user_perm ADD COLUMN can_change_server INTEGER DEFAULT 0")},
                 .ignoreFailures = true},
                {.version = 5,
                 .statements = {QStringLiteral("ALTER TABLE user_perm ADD COLUMN can_read_book INTEGER DEFAULT 0")},
                 .ignoreFailures = true},
            }};
}

UserDao::UserDao()
    : m_db(QStringLiteral("user.db"), schema())
{
}

// Opens the current account's file ahead of the first query; the database handle itself is not
// needed here.
QCoro::Task<> UserDao::open() { co_await m_db.use(); }

QCoro::Task<> UserDao::close() { co_await m_db.close(); }

// The row is replaced as a whole, so a field left empty in user overwrites the stored value. To
// change one column, use the patching methods.
QCoro::Task<> UserDao::saveUser(User user)
{
    if (user.username.isEmpty())
        co_return;
    const Database db = co_await m_db.use();
    QVariantMap row = user.toDb();
    // insert overwrites an equal key, so the time of writing wins over any update_time that came
    // with the user.
    row.insert(QStringLiteral("update_time"), Clock::instance().nowMs());
    co_await db.insertOrReplace(kUserTable, row);
}

// No value means an empty name or no such row; a failed query raises instead.
QCoro::Task<std::optional<User>> UserDao::getUser(QString username)
{
    if (username.isEmpty())
        co_return std::nullopt;
    const Database db = co_await m_db.use();
    const QString sql = QStringLiteral("SELECT * FROM user WHERE username = ? LIMIT 1");
    const QVariantList args{username};
    const QList<QVariantMap> rows = co_await db.query(sql, args);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return User::fromDb(rows.first());
}

QCoro::Task<QList<User>> UserDao::getAllUsers()
{
    const Database db = co_await m_db.use();
    const QString sql = QStringLiteral("SELECT * FROM user ORDER BY update_time DESC");
    // Patching counts as writing too: a new score moves its member to the top of this list.
    const QList<QVariantMap> rows = co_await db.query(sql);
    QList<User> users;
    users.reserve(rows.size());
    for (const QVariantMap& row : rows)
        users << User::fromDb(row);
    co_return users;
}

QCoro::Task<> UserDao::updateAvatar(QString username, QString avatar)
{
    const QString column = QStringLiteral("avatar");
    co_await patch(std::move(username), column, avatar);
}

QCoro::Task<> UserDao::updateScore(QString username, qint64 score)
{
    const QString column = QStringLiteral("score");
    co_await patch(std::move(username), column, score);
}

// Shared by the avatar and score updates; QVariant lets one statement take text or a number. The
// column name is put into the SQL because a placeholder can stand only for a value.
QCoro::Task<> UserDao::patch(QString username, QString column, QVariant value)
{
    if (username.isEmpty())
        co_return;
    const Database db = co_await m_db.use();
    // column is one of ours (avatar, score), never outside input.
    const QString sql = QStringLiteral("UPDATE user SET %1 = ?, update_time = ? WHERE username = ?").arg(column);
    // The order must follow the placeholders. For a score of 7 the statement sets score = 7 and
    // update_time = now in the row of username.
    const QVariantList args{value, Clock::instance().nowMs(), username};
    co_await db.execute(sql, args);
}

// Replaces the whole permission row, so perm must be complete: a switch left at its default
// overwrites the stored one.
QCoro::Task<> UserDao::saveUserPerm(UserPerm perm)
{
    if (perm.username.isEmpty())
        co_return;
    const Database db = co_await m_db.use();
    const QVariantMap row = perm.toDb();
    co_await db.insertOrReplace(kPermTable, row);
}

QCoro::Task<UserPerm> UserDao::getUserPermByUsername(QString username)
{
    // Opened before the name is checked, so a failure to open reaches the caller even for an empty
    // name.
    const Database db = co_await m_db.use();
    UserPerm perm;
    if (username.isEmpty())
        co_return perm;
    const QString sql = QStringLiteral("SELECT * FROM user_perm WHERE username = ? LIMIT 1");
    const QVariantList args{username};
    const QList<QVariantMap> rows = co_await db.query(sql, args);
    if (!rows.isEmpty())
        perm = UserPerm::fromDb(rows.first());
    co_return perm;
}
