#include "features/story/story_dao.h"

#include "core/utils/lenient.h"

#include <QHash>

#include <array>
#include <optional>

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

// A stored row as a write would have bound it: nullopt where the column holds another type (or null).
struct StoredRow {
    qint64 id = 0;
    std::optional<qint64> storyId;
    std::array<std::optional<QString>, 6> texts; // name, content, story_time, photos, create_time, edit_time
};

StoredRow readStoredRow(const DbRow& row)
{
    StoredRow stored;
    stored.id = row.integer(0).value_or(0);
    stored.storyId = row.integer(1);
    for (int i = 0; i < int(stored.texts.size()); ++i)
        stored.texts[i] = row.text(i + 2);
    return stored;
}

bool holds(const StoredRow& row, const StoryItem& item)
{
    const std::array<const QString*, 6> texts{&item.name,   &item.content,    &item.storyTime,
                                              &item.photos, &item.createTime, &item.editTime};
    if (row.storyId != item.storyId)
        return false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!row.texts[i] || *row.texts[i] != *texts[i])
            return false;
    }
    return true;
}

const QString kInsert = QStringLiteral("INSERT INTO story (story_id, username, name, content, story_time, photos, "
                                       "create_time, edit_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

DbStatement insertOf(const StoryItem& item)
{
    return {kInsert,
            {item.storyId, item.username, item.name, item.content, item.storyTime, item.photos, item.createTime,
             item.editTime}};
}

// What turns the member's stored rows (in row-id order) into the list, as deleting them all and adding the list
// in its order would: a row the list repeats as it is stays, so an answer that barely changed writes little. Stories
// of one time read back by row id, so a time's kept rows must come first among its stories, in row-id order;
// otherwise all of that time's stories are written again.
QList<DbStatement> replacementOf(const QString& username, const QList<StoredRow>& stored, const QList<StoryItem>& items)
{
    QMultiHash<qint64, qsizetype> byStoryId;
    byStoryId.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i].storyId)
            byStoryId.insert(*stored[i].storyId, i);
    }
    QList<qsizetype> kept(items.size(), -1);
    QList<bool> taken(stored.size(), false);
    for (qsizetype j = 0; j < items.size(); ++j) {
        if (items[j].username != username)
            continue;
        qsizetype found = -1;
        for (auto it = byStoryId.constFind(items[j].storyId); it != byStoryId.cend() && it.key() == items[j].storyId;
             ++it) {
            if (!taken[*it] && (found < 0 || *it < found) && holds(stored[*it], items[j]))
                found = *it;
        }
        if (found >= 0) {
            taken[found] = true;
            kept[j] = found;
        }
    }

    struct Time {
        qsizetype lastKept = -1;
        bool added = false;
        bool again = false;
    };
    QHash<QByteArray, Time> times;
    QList<QByteArray> timeOf(items.size());
    for (qsizetype j = 0; j < items.size(); ++j) {
        if (items[j].username != username)
            continue;
        timeOf[j] = items[j].storyTime.toUtf8();
        Time& time = times[timeOf[j]];
        if (kept[j] < 0)
            time.added = true;
        else if (time.added || kept[j] < time.lastKept)
            time.again = true;
        else
            time.lastKept = kept[j];
    }
    bool keepsAny = false;
    for (qsizetype j = 0; j < items.size(); ++j) {
        if (kept[j] >= 0 && times.value(timeOf[j]).again) {
            taken[kept[j]] = false;
            kept[j] = -1;
        }
        keepsAny = keepsAny || kept[j] >= 0;
    }

    QList<DbStatement> statements;
    if (!keepsAny) {
        statements.reserve(items.size() + 1);
        if (!stored.isEmpty())
            statements << DbStatement{QStringLiteral("DELETE FROM story WHERE username = ?"), {username}};
    } else {
        const QString remove = QStringLiteral("DELETE FROM story WHERE id = ?");
        for (qsizetype i = 0; i < stored.size(); ++i) {
            if (!taken[i])
                statements << DbStatement{remove, {stored[i].id}};
        }
    }
    // One statement text for every row, so the batch prepares it once.
    for (qsizetype j = 0; j < items.size(); ++j) {
        if (kept[j] < 0)
            statements << insertOf(items[j]);
    }
    return statements;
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
    std::optional<WriteMark> mark;
    std::function<QCoro::Task<>(Database)> body = [this, &mark, username,
                                                   items = std::move(items)](Database tx) -> QCoro::Task<> {
        const QString sql = QStringLiteral("SELECT id, story_id, name, content, story_time, photos, create_time, "
                                           "edit_time FROM story WHERE username = ? ORDER BY id");
        const QVariantList args{username};
        std::function<StoredRow(const DbRow&)> read = &readStoredRow;
        const QList<StoredRow> stored = co_await tx.queryAs<StoredRow>(sql, args, std::move(read));
        QList<DbStatement> statements = replacementOf(username, stored, items);
        if (statements.isEmpty())
            co_return;
        mark.emplace(m_writes);
        co_await tx.batch(std::move(statements));
    };
    co_await db.transaction(std::move(body));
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
