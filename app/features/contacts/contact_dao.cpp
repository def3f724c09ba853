/*
 * Stores friends and rooms in a per-account SQLite file and answers the contact list's queries.
 * open() has to come first: it fetches the account's database handle, and every statement then
 * goes through db(), which refuses to work without an open one. Single reads and writes run one
 * statement each, while saveFriends and replaceAll collect theirs into one batch. Rows pass
 * through the toDb and fromDb of Room and Friend, so the column names in the schema must match the
 * keys used there. The order in which friends are inserted is the order in which they are listed.
 */
#include "features/contacts/contact_dao.h"

#include "core/storage/db_naming.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The key of friend is friend_id alone and that of room is roomName alone, without the owner. An
// insertOrReplace with a known key therefore takes over the row even when its owner column
// differs. The two indexes serve the queries by owner.
DbSchema contactSchema()
{
    DbSchema schema;
    schema.version = ContactDao::kVersion;
    schema.onCreate = {
        QStringLiteral("CREATE TABLE friend (friend_id TEXT PRIMARY KEY, username TEXT NOT NULL, "
                       "friend TEXT DEFAULT '', friend_name TEXT DEFAULT '', hide_friend INTEGER DEFAULT 0, "
                       "can_chat INTEGER DEFAULT 0, send_video INTEGER DEFAULT 0, see_him INTEGER DEFAULT 0, "
                       "see_goal INTEGER DEFAULT 0, see_happy INTEGER DEFAULT 0, see_plan INTEGER DEFAULT 0, "
                       "see_abo INTEGER DEFAULT 0, see_result INTEGER DEFAULT 0, see_wisdom INTEGER DEFAULT 0, "
                       "ic_note INTEGER DEFAULT 0, inside_note INTEGER DEFAULT 0, close_me INTEGER DEFAULT 0, "
                       "create_time TEXT DEFAULT '')"),
        QStringLiteral("CREATE TABLE room (roomName TEXT PRIMARY KEY, chatType INTEGER DEFAULT 0, "
                       "roomId TEXT DEFAULT '', roomJid TEXT DEFAULT '', nickname TEXT DEFAULT '', "
                       "avatar TEXT DEFAULT '', members TEXT DEFAULT '', manager TEXT DEFAULT '', "
                       "hide_member INTEGER DEFAULT 0, close_chat INTEGER DEFAULT 0, can_chat TEXT DEFAULT '', "
                       "whos TEXT DEFAULT '', create_time TEXT DEFAULT '', edit_time TEXT DEFAULT '')"),
        QStringLiteral("CREATE INDEX idx_friend_username ON friend (username)"),
        QStringLiteral("CREATE INDEX idx_room_whos ON room (whos)"),
    };
    return schema;
}

} // namespace

ContactDaoNotOpen::ContactDaoNotOpen()
    : std::logic_error("ContactDao 未初始化，请先调用 open()")
{
}

ContactDao::ContactDao()
    : m_account(QStringLiteral("contact.db"), contactSchema())
{
}

ContactDao& ContactDao::instance()
{
    static ContactDao dao;
    return dao;
}

// Every query and write takes the handle from here. In a coroutine the exception reaches the
// caller at its co_await, not at the call itself.
const Database& ContactDao::db() const
{
    if (!m_db.isOpen())
        throw ContactDaoNotOpen();
    return m_db;
}

QCoro::Task<> ContactDao::open()
{
    // If this throws, both the handle and the file name keep their earlier values, so the two
    // still belong together.
    m_db = co_await m_account.use();
    m_fileName = DbNaming::file(QStringLiteral("contact.db"));
}

QCoro::Task<> ContactDao::close()
{
    // The handle is dropped before the wait, so a call made while the account closes does not pick
    // up the old one.
    m_db = Database();
    m_fileName.clear();
    co_await m_account.close();
}

QCoro::Task<> ContactDao::saveRoom(Room room)
{
    const QVariantMap row = room.toDb();
    co_await db().insertOrReplace(QStringLiteral("room"), row);
}

// The condition is pasted into the statement, so it must be fixed text from this class; values
// belong in args, in the order of the question marks.
QCoro::Task<QList<Room>> ContactDao::queryRooms(QString where, QVariantList args)
{
    const QList<QVariantMap> rows = co_await db().query(QStringLiteral("SELECT * FROM room WHERE ") + where, args);
    QList<Room> rooms;
    rooms.reserve(rows.size());
    for (const QVariantMap& row : rows)
        rooms.append(Room::fromDb(row));
    co_return rooms;
}

QCoro::Task<std::optional<Room>> ContactDao::getRoom(QString roomName, QString owner)
{
    const QVariantList args{roomName, owner};
    const QList<Room> rooms = co_await queryRooms(QStringLiteral("roomName = ? AND whos = ? LIMIT 1"), args);
    // An unknown name and a room that belongs to another owner both give nullopt.
    co_return rooms.isEmpty() ? std::nullopt : std::optional<Room>(rooms.first());
}

QCoro::Task<QList<Room>> ContactDao::getAllRooms(QString owner)
{
    const QVariantList args{owner};
    co_return co_await queryRooms(QStringLiteral("whos = ?"), args);
}

QCoro::Task<QList<Room>> ContactDao::getAllGroupRooms(QString owner)
{
    const QVariantList args{owner};
    // The numbers are those of ContactApi::chatTypeOf: 1 for group rooms and 2 below for centre
    // rooms. A room stored with 0 is in neither list, but getAllRooms still returns it.
    co_return co_await queryRooms(QStringLiteral("chatType = 1 AND whos = ?"), args);
}

QCoro::Task<QList<Room>> ContactDao::getAllCenterRooms(QString owner)
{
    const QVariantList args{owner};
    co_return co_await queryRooms(QStringLiteral("chatType = 2 AND whos = ?"), args);
}

QCoro::Task<> ContactDao::saveFriend(Friend link)
{
    const QVariantMap row = link.toDb();
    co_await db().insertOrReplace(QStringLiteral("friend"), row);
}

QCoro::Task<> ContactDao::saveFriends(QList<Friend> links)
{
    QList<DbStatement> statements;
    statements.reserve(links.size());
    for (const Friend& link : links)
        statements.append(DbStatement::insertOrReplace(QStringLiteral("friend"), link.toDb()));
    co_await db().batch(std::move(statements));
}

QCoro::Task<QList<Friend>> ContactDao::getFriends(QString owner)
{
    const QVariantList args{owner};
    // In SQL a NULL compared with != is not true, so a row whose hide_friend is NULL is left out
    // like a hidden one. Sorting by rowid gives the order of insertion.
    const QList<QVariantMap> rows = co_await db().query(
        QStringLiteral("SELECT * FROM friend WHERE username = ? AND hide_friend != 1 ORDER BY rowid ASC"), args);
    QList<Friend> friends;
    friends.reserve(rows.size());
    for (const QVariantMap& row : rows)
        friends.append(Friend::fromDb(row));
    co_return friends;
}

// Looks in one direction only: a row held by other that names owner does not count.
QCoro::Task<bool> ContactDao::isMyFriend(QString owner, QString other)
{
    const QVariantList args{owner, other};
    const QList<QVariantMap> rows =
        co_await db().query(QStringLiteral("SELECT 1 FROM friend WHERE username = ? AND friend = ? LIMIT 1"), args);
    co_return !rows.isEmpty();
}

QCoro::Task<QStringList> ContactDao::getAllFriendIds()
{
    const QList<QVariantMap> rows = co_await db().query(QStringLiteral("SELECT friend_id FROM friend"));
    QStringList ids;
    for (const QVariantMap& row : rows) {
        const QVariant id = row.value(QStringLiteral("friend_id"));
        // SQLite lets a TEXT primary key be NULL; such a row adds an empty string, so the list has
        // one item per row.
        ids.append(id.isNull() ? QString() : id.toString());
    }
    co_return ids;
}

// The id alone decides; the owner of the row is not looked at.
QCoro::Task<> ContactDao::deleteFriendById(QString friendId)
{
    const QVariantList args{friendId};
    co_await db().execute(QStringLiteral("DELETE FROM friend WHERE friend_id = ?"), args);
}

QCoro::Task<> ContactDao::clearFriends(QString owner)
{
    const QVariantList args{owner};
    co_await db().execute(QStringLiteral("DELETE FROM friend WHERE username = ?"), args);
}

QCoro::Task<> ContactDao::clearRooms(QString owner)
{
    const QVariantList args{owner};
    co_await db().execute(QStringLiteral("DELETE FROM room WHERE whos = ?"), args);
}

// The order of the statements matters. The owner's old rows go first, so the inserts create new
// rowids in list order, which getFriends relies on. When two records share a key, the later one
// stays.
QCoro::Task<> ContactDao::replaceAll(QString owner, QList<Room> rooms, QList<Friend> friends)
{
    QList<DbStatement> statements;
    // The 3 stands for the delete statements: 2 rooms and 5 friends make 10 statements.
    statements.reserve(rooms.size() + friends.size() + 3);
    statements.append({QStringLiteral("DELETE FROM room WHERE whos = ?"), {owner}});
    statements.append({QStringLiteral("DELETE FROM friend WHERE username = ?"), {owner}});
    for (const Room& room : rooms)
        statements.append(DbStatement::insertOrReplace(QStringLiteral("room"), room.toDb()));
    // One placeholder per id could exceed SQLite's limit on bound parameters. Ids a1 and b2 are
    // bound as the single text ["a1","b2"], which json_each turns back into rows. Without friends
    // the text is [], NOT IN then holds for every row, and the friend table is emptied.
    QJsonArray ids;
    for (const Friend& link : friends)
        ids.append(link.friendId);
    // The ids travel as one bound JSON value, however many there are.
    statements.append({QStringLiteral("DELETE FROM friend WHERE friend_id NOT IN (SELECT value FROM json_each(?))"),
                       {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))}});
    for (const Friend& link : friends)
        statements.append(DbStatement::insertOrReplace(QStringLiteral("friend"), link.toDb()));
    co_await db().batch(std::move(statements));
}
