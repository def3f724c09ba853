#include "features/story/story_dao.h"

#include "core/utils/lenient.h"

namespace {

const QString kCreatePending =
    QStringLiteral("CREATE TABLE IF NOT EXISTS story_pending (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "pending_id TEXT UNIQUE NOT NULL, username TEXT NOT NULL, story_id INTEGER NOT NULL DEFAULT 0, "
                   "content TEXT, story_time TEXT, create_time TEXT, edit_time TEXT, images TEXT, "
                   "retry_count INTEGER NOT NULL DEFAULT 0, state INTEGER NOT NULL DEFAULT 0, create_time_db TEXT)");

// A member's list reads in story-time order straight from this index. Files of earlier builds lack it while
// already at the current version, so it is made on every open when missing.
const QString kCreateTimeIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_story_username_time ON story (username, story_time)");

const QString kColumns = QStringLiteral("id, story_id, name, content, story_time, photos, create_time, edit_time");

// Reads a row of kColumns on the database worker without a map per row. Every row is the member's, so its name
// is the one asked for (shared, rather than one more text per row).
StoryItem readRow(const DbRow& row, const QString& username)
{
    const auto text = [&row](int column) {
        if (const auto value = row.text(column))
            return *value;
        const QVariant other = row.value(column);
        return other.isNull() ? QString() : other.toString();
    };
    const auto number = [&row](int column) {
        if (const auto value = row.integer(column))
            return *value;
        return numFrom(row.value(column), 0);
    };
    StoryItem item;
    item.id = number(0);
    item.storyId = number(1);
    item.username = username;
    item.name = text(2);
    item.content = text(3);
    item.storyTime = text(4);
    item.photos = text(5);
    item.createTime = text(6);
    item.editTime = text(7);
    return item;
}

} // namespace

StoryDao& StoryDao::instance()
{
    static StoryDao dao;
    return dao;
}

DbSchema StoryDao::schema()
{
    return {.version = kVersion,
            .onCreate = {QStringLiteral("CREATE TABLE story (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "username TEXT NOT NULL, story_id INTEGER NOT NULL, name TEXT, content TEXT, "
                                        "story_time TEXT, photos TEXT, create_time TEXT, edit_time TEXT)"),
                         QStringLiteral("CREATE INDEX idx_story_username ON story (username)"), kCreatePending},
            .upgrades = {
                // Fails where the column is there already.
                {.version = 2,
                 .statements = {QStringLiteral("ALTER TABLE story ADD COLUMN name TEXT")},
                 .ignoreFailures = true},
                {.version = 3, .statements = {kCreatePending}},
            }};
}

StoryDao::StoryDao()
    : m_account(QStringLiteral("story.db"), schema())
{
}

QCoro::Task<Database> StoryDao::database()
{
    const Database db = co_await m_account.use();
    const QString path = m_account.openPath();
    if (path != m_preparedPath) {
        co_await db.execute(kCreateTimeIndex);
        // A member's whole list read in story-time order jumps about the table; 8 MiB of cache keeps a large one
        // in memory between reads.
        co_await db.execute(QStringLiteral("PRAGMA cache_size = -8192"));
        m_preparedPath = path;
        ++m_writes;
    }
    co_return db;
}

QCoro::Task<QList<StoryItem>> StoryDao::getAllStory(QString username)
{
    const Database db = co_await database();
    const QString sql = QStringLiteral("SELECT ") + kColumns +
                        QStringLiteral(" FROM story WHERE username = ? AND story_time IS NOT NULL AND "
                                       "story_time != '' ORDER BY story_time DESC");
    const QVariantList args{username};
    std::function<StoryItem(const DbRow&)> read = [username](const DbRow& row) { return readRow(row, username); };
    co_return co_await db.queryAs<StoryItem>(sql, args, std::move(read));
}

QCoro::Task<> StoryDao::saveStory(StoryItem item)
{
    const Database db = co_await database();
    QVariantMap row = item.toMap();
    row.remove(QStringLiteral("id"));
    const WriteMark mark(m_writes);
    co_await db.insertOrReplace(QStringLiteral("story"), row);
}

QCoro::Task<> StoryDao::reMoveAllStory(QString username)
{
    const Database db = co_await database();
    const QVariantList args{username};
    const WriteMark mark(m_writes);
    co_await db.execute(QStringLiteral("DELETE FROM story WHERE username = ?"), args);
}

QCoro::Task<> StoryDao::replaceAllStory(QString username, QList<StoryItem> items)
{
    const Database db = co_await database();
    QList<DbStatement> statements;
    statements.reserve(items.size() + 1);
    statements << DbStatement{QStringLiteral("DELETE FROM story WHERE username = ?"), {username}};
    // One statement text for every row, so the batch prepares it once.
    const QString insert = QStringLiteral("INSERT INTO story (story_id, username, name, content, story_time, photos, "
                                          "create_time, edit_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const StoryItem& item : std::as_const(items))
        statements << DbStatement{insert,
                                  {item.storyId, item.username, item.name, item.content, item.storyTime, item.photos,
                                   item.createTime, item.editTime}};
    const WriteMark mark(m_writes);
    co_await db.batch(std::move(statements));
}

QCoro::Task<> StoryDao::delStoryForStoryId(qint64 storyId)
{
    const Database db = co_await database();
    const QVariantList args{storyId};
    const WriteMark mark(m_writes);
    co_await db.execute(QStringLiteral("DELETE FROM story WHERE story_id = ?"), args);
}

QCoro::Task<> StoryDao::close()
{
    ++m_writes;
    m_preparedPath.clear();
    co_await m_account.close();
}
