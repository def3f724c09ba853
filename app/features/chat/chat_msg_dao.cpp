#include "features/chat/chat_msg_dao.h"

#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "features/chat/chat_row.h"

#include <algorithm>

#include <stdexcept>

namespace {

const QString kCreateMessages =
    QStringLiteral("CREATE TABLE chat_msg ("
                   "message_id TEXT NOT NULL, chat_name TEXT NOT NULL, sender TEXT NOT NULL, nickname TEXT DEFAULT '', "
                   "whos TEXT NOT NULL, chat_type INTEGER DEFAULT 0, msg_type INTEGER DEFAULT 0, msg TEXT DEFAULT '', "
                   "in_or_out INTEGER DEFAULT 0, state INTEGER DEFAULT 0, voice_time INTEGER DEFAULT 0, "
                   "create_time INTEGER DEFAULT 0, edit_time INTEGER DEFAULT 0, PRIMARY KEY (message_id, whos))");
const QString kIndexChatTime =
    QStringLiteral("CREATE INDEX idx_chat_msg_chat_time ON chat_msg (chat_name, create_time DESC)");
const QString kIndexWhos = QStringLiteral("CREATE INDEX idx_chat_msg_whos ON chat_msg (whos, create_time DESC)");
const QString kCreatePending = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS chat_pending ("
    "id TEXT PRIMARY KEY, chat_name TEXT NOT NULL, chat_type INTEGER DEFAULT 0, msg_type INTEGER DEFAULT 0, "
    "local_path TEXT DEFAULT '', file_name TEXT DEFAULT '', thumb_path TEXT DEFAULT '', duration TEXT DEFAULT '', "
    "voice_time INTEGER DEFAULT 0, title TEXT DEFAULT '', limit_time INTEGER DEFAULT 0, content TEXT DEFAULT '', "
    "stage INTEGER DEFAULT 0, retry_count INTEGER DEFAULT 0, next_attempt_at INTEGER DEFAULT 0, "
    "create_time INTEGER DEFAULT 0)");

// The conversation list needs, per conversation, its newest message with a body. No index gives one row per
// conversation without walking all of them, so `chat_latest` keeps each conversation's newest row with a body (its
// time and message id; among rows of one time the greatest id), refreshed by triggers on every change of
// `chat_msg` (one index seek each). It names rows by message id, not by SQLite row id, which VACUUM renumbers. A
// replaced row fires no delete trigger unless recursive triggers are on, so the insert trigger also refreshes a
// conversation whose newest row was moved away by the replace. Unread counts come from a partial index of the
// unread rows. All of it is created at every open (IF NOT EXISTS), and rebuilt when it disagrees with `chat_msg`
// (a file changed by a client without the triggers).
const QString kNewestWithBody =
    QStringLiteral("SELECT x.message_id FROM chat_msg x WHERE x.whos = %1.whos AND x.chat_name = %1.chat_name "
                   "AND x.msg IS NOT NULL AND x.msg <> '' ORDER BY x.create_time DESC, x.message_id DESC LIMIT 1");
const QString kHasBody =
    QStringLiteral("EXISTS (SELECT 1 FROM chat_msg x WHERE x.whos = %1.whos AND x.chat_name = %1.chat_name "
                   "AND x.msg IS NOT NULL AND x.msg <> '')");

QString refreshConversation(const char* row)
{
    const QLatin1String r(row);
    return QStringLiteral("DELETE FROM chat_latest WHERE whos = %1.whos AND chat_name = %1.chat_name; "
                          "INSERT INTO chat_latest (whos, chat_name, last_time, last_id) "
                          "SELECT m.whos, m.chat_name, m.create_time, m.message_id FROM chat_msg m "
                          "WHERE m.whos = %1.whos AND m.message_id = (%2);")
        .arg(r, kNewestWithBody.arg(r));
}

// Conversations other than NEW's whose newest row was NEW's id before a replace moved it.
QString refreshMovedAway()
{
    const QString moved = QStringLiteral("whos = NEW.whos AND last_id = NEW.message_id AND chat_name <> NEW.chat_name");
    return QStringLiteral("DELETE FROM chat_latest WHERE %1 AND NOT %2; "
                          "UPDATE chat_latest SET (last_time, last_id) = (SELECT m.create_time, m.message_id "
                          "FROM chat_msg m WHERE m.whos = chat_latest.whos AND m.message_id = (%3)) WHERE %1;")
        .arg(moved, kHasBody.arg(QLatin1String("chat_latest")), kNewestWithBody.arg(QLatin1String("chat_latest")));
}

const QString kRebuildLatest =
    QStringLiteral("INSERT INTO chat_latest (whos, chat_name, last_time, last_id) "
                   "SELECT g.whos, g.chat_name, m.create_time, m.message_id FROM "
                   "(SELECT DISTINCT whos, chat_name FROM chat_msg WHERE msg IS NOT NULL AND msg <> '') g "
                   "JOIN chat_msg m ON m.whos = g.whos AND m.message_id = (%1)")
        .arg(kNewestWithBody.arg(QLatin1String("g")));

// One row when `chat_latest` disagrees with `chat_msg`: a conversation missing or with another newest time, an
// entry naming a row that is not that conversation's newest with a body, or an entry without any such row.
const QString kLatestDisagrees =
    QStringLiteral("SELECT 1 FROM (SELECT whos, chat_name, MAX(create_time) AS t FROM chat_msg "
                   "WHERE msg IS NOT NULL AND msg <> '' GROUP BY whos, chat_name) g "
                   "LEFT JOIN chat_latest c ON c.whos = g.whos AND c.chat_name = g.chat_name "
                   "LEFT JOIN chat_msg m ON m.whos = c.whos AND m.message_id = c.last_id "
                   "WHERE c.last_time IS NOT g.t OR m.chat_name IS NOT c.chat_name OR m.create_time IS NOT c.last_time "
                   "OR m.msg IS NULL OR m.msg = '' "
                   "UNION ALL SELECT 1 FROM chat_latest c WHERE NOT %1 LIMIT 1")
        .arg(kHasBody.arg(QLatin1String("c")));

QList<DbStatement> conversationIndexStatements()
{
    return {
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_chat_msg_conv_newest ON chat_msg "
                        "(whos, chat_name, create_time, message_id) WHERE msg IS NOT NULL AND msg <> ''"),
         {}},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_chat_msg_unread ON chat_msg (whos, chat_name) "
                        "WHERE in_or_out = 0 AND state = 1 AND msg IS NOT NULL AND msg <> ''"),
         {}},
        // Files made while the list kept times only, or named rows by row id.
        {QStringLiteral("DROP TRIGGER IF EXISTS chat_conv_insert"), {}},
        {QStringLiteral("DROP TRIGGER IF EXISTS chat_conv_update"), {}},
        {QStringLiteral("DROP TRIGGER IF EXISTS chat_conv_delete"), {}},
        {QStringLiteral("DROP TABLE IF EXISTS chat_conv"), {}},
        {QStringLiteral("DROP TRIGGER IF EXISTS chat_last_insert"), {}},
        {QStringLiteral("DROP TRIGGER IF EXISTS chat_last_update"), {}},
        {QStringLiteral("DROP TRIGGER IF EXISTS chat_last_delete"), {}},
        {QStringLiteral("DROP TABLE IF EXISTS chat_last"), {}},
        {QStringLiteral("DROP INDEX IF EXISTS idx_chat_msg_conv_last"), {}},
        {QStringLiteral("CREATE TABLE IF NOT EXISTS chat_latest (whos TEXT NOT NULL, chat_name TEXT NOT NULL, "
                        "last_time INTEGER NOT NULL, last_id TEXT NOT NULL, PRIMARY KEY (whos, chat_name)) "
                        "WITHOUT ROWID"),
         {}},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_chat_latest_time ON chat_latest (whos, last_time DESC)"), {}},
        {QStringLiteral("CREATE TRIGGER IF NOT EXISTS chat_latest_insert AFTER INSERT ON chat_msg BEGIN %1 %2 END")
             .arg(refreshConversation("NEW"), refreshMovedAway()),
         {}},
        {QStringLiteral("CREATE TRIGGER IF NOT EXISTS chat_latest_update AFTER UPDATE OF message_id, chat_name, whos, "
                        "msg, create_time ON chat_msg BEGIN %1 %2 END")
             .arg(refreshConversation("OLD"), refreshConversation("NEW")),
         {}},
        {QStringLiteral("CREATE TRIGGER IF NOT EXISTS chat_latest_delete AFTER DELETE ON chat_msg BEGIN %1 END")
             .arg(refreshConversation("OLD")),
         {}},
    };
}

// Per conversation, newest first: its newest row with a body (the `chat_msg` columns in table order), then its
// unread incoming count.
QString conversationListSql()
{
    QStringList columns;
    for (const QString& column : ChatMessage::columns())
        columns << QStringLiteral("m.") + column;
    return QStringLiteral("SELECT %1, (SELECT COUNT(*) FROM chat_msg u WHERE u.whos = ?1 AND u.chat_name = c.chat_name "
                          "AND u.in_or_out = 0 AND u.state = 1 AND u.msg IS NOT NULL AND u.msg <> '') AS unread "
                          "FROM chat_latest c JOIN chat_msg m ON m.message_id = c.last_id AND m.whos = c.whos "
                          "AND m.chat_name = c.chat_name WHERE c.whos = ?1 ORDER BY c.last_time DESC")
        .arg(columns.join(QLatin1Char(',')));
}

// Rows become messages on the database worker, straight from the columns: a map per row would cost more than the
// query itself on long lists.
// (std::function objects, as GCC 12 mishandles temporaries converted inside a co_await expression.)
const std::function<ChatMessage(const DbRow&)> readMessage = [](const DbRow& row) {
    return ChatMessage::fromDb(ChatRow(row));
};

const std::function<ChatPendingItem(const DbRow&)> readPending = [](const DbRow& row) {
    return ChatPendingItem::fromDb(ChatRow(row));
};

Conversation conversationOf(const DbRow& row)
{
    const ChatRow values(row);
    ChatMessage m = ChatMessage::fromDb(values);
    const qint64 unread = values.integer(int(ChatMessage::columns().size()));
    QString title = (m.chatType != 1 && m.inOrOut == 0 && !m.nickname.isEmpty()) ? m.nickname : m.chatName;
    QString chatName = m.chatName;
    return Conversation{std::move(chatName), std::move(title), QStringLiteral(""), std::move(m), unread};
}
const std::function<Conversation(const DbRow&)> readConversation = conversationOf;

QString selectMessages(const QString& where)
{
    return ChatRow::selectSql(QStringLiteral("chat_msg"), ChatMessage::columns()) + QLatin1Char(' ') + where;
}

} // namespace

ChatMsgDao& ChatMsgDao::instance()
{
    static ChatMsgDao dao;
    return dao;
}

DbSchema ChatMsgDao::schema()
{
    DbSchema s;
    s.version = kVersion;
    s.onCreate = {kCreateMessages, kIndexChatTime, kIndexWhos, kCreatePending};
    // Files older than version 2 give their messages up.
    s.upgrades.push_back(DbUpgradeStep{2,
                                       {QStringLiteral("DROP TABLE IF EXISTS chat_msg"), kCreateMessages,
                                        kIndexChatTime, kIndexWhos, kCreatePending}});
    s.upgrades.push_back(DbUpgradeStep{3, {kCreatePending}});
    return s;
}

QString ChatMsgDao::account() { return AppPrefs::username(); }

const Database& ChatMsgDao::db() const
{
    if (!m_db.isOpen())
        throw std::logic_error(kNotOpen);
    return m_db;
}

QCoro::Task<> ChatMsgDao::open()
{
    const QString before = m_store.openPath();
    try {
        const Database current = co_await m_store.use();
        const bool same = m_db.isOpen() && m_store.openPath() == before;
        m_db = current;
        if (same)
            co_return;
    } catch (...) {
        m_db = Database(); // the store has no database until an open succeeds
        throw;
    }
    // The conversation list reads one entry per conversation spread over the whole time index: with SQLite's
    // default 2 MB page cache a long history is read from the file again on every load, so the cache may grow to
    // 16 MB.
    const QStringList pragmas = {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA busy_timeout=5000"),
                                 QStringLiteral("PRAGMA cache_size=-16384")};
    for (const QString& pragma : pragmas) {
        try {
            co_await m_db.query(pragma);
        } catch (const std::exception&) {
            // The store works without them.
        }
    }
    co_await addSentColumn();
    const QList<DbStatement> listSupport = conversationIndexStatements();
    co_await m_db.batch(listSupport);
    if (!(co_await m_db.query(kLatestDisagrees)).isEmpty()) {
        const QList<DbStatement> rebuild = {{QStringLiteral("DELETE FROM chat_latest"), {}}, {kRebuildLatest, {}}};
        co_await m_db.batch(rebuild);
    }
}

// Files of other clients and of older runs lack the column; the file's version stays as it is.
QCoro::Task<> ChatMsgDao::addSentColumn()
{
    co_await m_db.execute(kCreatePending);
    const QList<QVariantMap> columns = co_await m_db.query(QStringLiteral("PRAGMA table_info(chat_pending)"));
    for (const QVariantMap& column : columns) {
        if (column.value(QStringLiteral("name")).toString() == u"sent")
            co_return;
    }
    co_await m_db.execute(QStringLiteral("ALTER TABLE chat_pending ADD COLUMN sent INTEGER DEFAULT 0"));
}

DbStatement ChatMsgDao::insertMessage(const ChatMessage& message, const QString& account)
{
    QVariantList values = message.toDbValues();
    if (message.whos.isEmpty())
        values[4] = chatNonNullText(account);
    static const QString sql = ChatRow::insertSql(QStringLiteral("chat_msg"), ChatMessage::columns());
    return DbStatement{sql, values};
}

QCoro::Task<> ChatMsgDao::saveMessage(ChatMessage message)
{
    const DbStatement st = insertMessage(message, account());
    co_await db().execute(st.sql, st.args);
}

QCoro::Task<> ChatMsgDao::saveChatMsgs(QList<ChatMessage> messages)
{
    if (messages.isEmpty())
        co_return;
    const QString who = account();
    QList<DbStatement> statements;
    statements.reserve(messages.size());
    for (const ChatMessage& m : messages)
        statements << insertMessage(m, who);
    co_await db().batch(statements);
}

QCoro::Task<QList<ChatMessage>> ChatMsgDao::getMessages(QString chatName, int limit)
{
    const QString sql =
        selectMessages(QStringLiteral("WHERE chat_name = ? AND whos = ? ORDER BY create_time DESC LIMIT ?"));
    const QVariantList args = {chatName, account(), limit};
    QList<ChatMessage> out = co_await db().queryAs<ChatMessage>(sql, args, readMessage);
    std::reverse(out.begin(), out.end());
    co_return out;
}

QCoro::Task<std::optional<ChatMessage>> ChatMsgDao::getByMessageId(QString messageId)
{
    const QString sql = selectMessages(QStringLiteral("WHERE message_id = ? AND whos = ? LIMIT 1"));
    const QVariantList args = {messageId, account()};
    const QList<ChatMessage> rows = co_await db().queryAs<ChatMessage>(sql, args, readMessage);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<bool> ChatMsgDao::hasConversation(QString chatName)
{
    const QString sql = QStringLiteral("SELECT chat_name FROM chat_msg WHERE chat_name = ? AND whos = ? LIMIT 1");
    const QVariantList args = {chatName, account()};
    const QList<QVariantMap> rows = co_await db().query(sql, args);
    co_return !rows.isEmpty();
}

QCoro::Task<> ChatMsgDao::deleteConversation(QString chatName)
{
    const QString sql = QStringLiteral("DELETE FROM chat_msg WHERE chat_name = ? AND whos = ?");
    const QVariantList args = {chatName, account()};
    co_await db().execute(sql, args);
}

QCoro::Task<> ChatMsgDao::markConversationRead(QString chatName)
{
    const QString sql = QStringLiteral("UPDATE chat_msg SET state = 0 WHERE chat_name = ? AND whos = ? "
                                       "AND in_or_out = 0 AND state = 1");
    const QVariantList args = {chatName, account()};
    co_await db().execute(sql, args);
}

QCoro::Task<qint64> ChatMsgDao::getAllUnreadCount()
{
    // Counted per conversation so that the one-to-one conversations of blocked members, which the list leaves
    // out, do not count either: messages the offline sync fetched from them would raise a badge no row clears.
    const QString sql = QStringLiteral("SELECT chat_name, chat_type, COUNT(*) AS c FROM chat_msg WHERE whos = ? "
                                       "AND in_or_out = 0 AND state = 1 AND msg IS NOT NULL AND msg <> '' "
                                       "GROUP BY chat_name, chat_type");
    const QVariantList args = {account()};
    const QList<QVariantMap> rows = co_await db().query(sql, args);
    const QStringList blocked = AppPrefs::blockedUsers();
    qint64 count = 0;
    for (const QVariantMap& row : rows) {
        const bool oneToOne = numFrom(row.value(QStringLiteral("chat_type"))) == 0;
        if (oneToOne && blocked.contains(chatValueText(row.value(QStringLiteral("chat_name")))))
            continue;
        count += numFrom(row.value(QStringLiteral("c")));
    }
    co_return count;
}

QCoro::Task<qint64> ChatMsgDao::getMsgLastTime()
{
    const QString sql = QStringLiteral("SELECT MAX(create_time) AS last_time FROM chat_msg WHERE whos = ?");
    const QVariantList args = {account()};
    const QList<QVariantMap> rows = co_await db().query(sql, args);
    co_return rows.isEmpty() ? 0 : numFrom(rows.first().value(QStringLiteral("last_time")));
}

QCoro::Task<ChatMsgIdPage> ChatMsgDao::idPage(QString sql, qint64 time)
{
    const QVariantList args = {account(), time};
    const QList<QVariantMap> rows = co_await db().query(sql, args);
    ChatMsgIdPage page;
    if (rows.isEmpty())
        co_return page;
    QStringList ids;
    ids.reserve(rows.size());
    for (const QVariantMap& row : rows)
        ids << chatValueText(row.value(QStringLiteral("message_id")));
    page.ids = ids.join(QLatin1Char(','));
    page.time = numFrom(rows.last().value(QStringLiteral("create_time")));
    co_return page;
}

QCoro::Task<ChatMsgIdPage> ChatMsgDao::getMsgIDs(qint64 time)
{
    QString sql = QStringLiteral("SELECT message_id, create_time FROM chat_msg WHERE whos = ? "
                                 "AND message_id NOT LIKE '%local%' AND create_time > ? "
                                 "ORDER BY create_time ASC LIMIT 100");
    co_return co_await idPage(std::move(sql), time);
}

QCoro::Task<ChatMsgIdPage> ChatMsgDao::getMsgIdsDesc(qint64 time)
{
    QString sql = QStringLiteral("SELECT message_id, create_time FROM chat_msg WHERE whos = ? "
                                 "AND message_id NOT LIKE '%local%' AND create_time > ? "
                                 "ORDER BY create_time DESC LIMIT 200");
    co_return co_await idPage(std::move(sql), time);
}

QCoro::Task<QList<Conversation>> ChatMsgDao::getConversations()
{
    static const QString sql = conversationListSql();
    const QVariantList args = {account()};
    const QList<Conversation> rows = co_await db().queryAs<Conversation>(sql, args, readConversation);
    const QStringList blocked = AppPrefs::blockedUsers();
    QList<Conversation> out;
    out.reserve(rows.size());
    for (const Conversation& entry : rows) {
        if (entry.lastMessage.chatType == 0 && blocked.contains(entry.chatName))
            continue;
        out << entry;
    }
    co_return out;
}

QCoro::Task<> ChatMsgDao::savePending(ChatPendingItem item)
{
    static const QString sql = ChatRow::insertSql(QStringLiteral("chat_pending"), ChatPendingItem::columns());
    const QVariantList args = item.toDbValues();
    co_await db().execute(sql, args);
}

QCoro::Task<QList<ChatPendingItem>> ChatMsgDao::duePending()
{
    static const QString sql = ChatRow::selectSql(QStringLiteral("chat_pending"), ChatPendingItem::columns()) +
                               QStringLiteral(" WHERE next_attempt_at <= ? ORDER BY create_time ASC LIMIT 1");
    const QVariantList args = {Clock::instance().nowMs()};
    co_return co_await db().queryAs<ChatPendingItem>(sql, args, readPending);
}

QCoro::Task<QStringList> ChatMsgDao::pendingLocalPaths()
{
    const QString sql = QStringLiteral("SELECT local_path FROM chat_pending WHERE local_path <> ''");
    const QList<QString> paths =
        co_await db().queryAs<QString>(sql, {}, [](const DbRow& row) { return ChatRow(row).text(0); });
    co_return QStringList(paths);
}

QCoro::Task<> ChatMsgDao::bumpPendingRetry(QString id, qint64 retryCount, qint64 nextAttemptAt)
{
    const QString sql = QStringLiteral("UPDATE chat_pending SET retry_count = ?, next_attempt_at = ? WHERE id = ?");
    const QVariantList args = {retryCount, nextAttemptAt, id};
    co_await db().execute(sql, args);
}

QCoro::Task<> ChatMsgDao::markPendingUploaded(QString id, QString content)
{
    const QString sql = QStringLiteral("UPDATE chat_pending SET stage = 1, content = ? WHERE id = ?");
    const QVariantList args = {content, id};
    co_await db().execute(sql, args);
}

QCoro::Task<> ChatMsgDao::markPendingSent(QString id)
{
    const QString sql = QStringLiteral("UPDATE chat_pending SET sent = 1 WHERE id = ?");
    const QVariantList args = {id};
    co_await db().execute(sql, args);
}

QCoro::Task<qint64> ChatMsgDao::failStuckSending(QStringList busyIds)
{
    QStringList marks;
    QVariantList args = {account()};
    for (const QString& id : busyIds) {
        marks << QStringLiteral("?");
        args << id;
    }
    const QString sql = QStringLiteral("UPDATE chat_msg SET state = 3 WHERE whos = ? AND in_or_out = 1 AND state = 2 "
                                       "AND message_id NOT IN (SELECT id FROM chat_pending) "
                                       "AND message_id NOT IN (%1)")
                            .arg(marks.join(QLatin1Char(',')));
    co_return co_await db().execute(sql, args);
}

QCoro::Task<> ChatMsgDao::deletePending(QString id)
{
    const QString sql = QStringLiteral("DELETE FROM chat_pending WHERE id = ?");
    const QVariantList args = {id};
    co_await db().execute(sql, args);
}
