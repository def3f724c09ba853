#include "features/chat/chat_msg_dao.h"

#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"

#include <QHash>

#include <stdexcept>

namespace {

const QString kCreateMessages = QStringLiteral(
    "CREATE TABLE chat_msg ("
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
// conversation without walking all of them, so `chat_conv` keeps each conversation's newest time with a body,
// refreshed by triggers on every change of `chat_msg` (one index seek each). Unread counts come from a partial
// index of the unread rows. All of it is created at every open (IF NOT EXISTS), so any file gets it.
QString refreshConversation(const char* row)
{
    return QStringLiteral("DELETE FROM chat_conv WHERE whos = %1.whos AND chat_name = %1.chat_name; "
                          "INSERT INTO chat_conv (whos, chat_name, last_time) "
                          "SELECT %1.whos, %1.chat_name, MAX(create_time) FROM chat_msg "
                          "WHERE whos = %1.whos AND chat_name = %1.chat_name AND msg IS NOT NULL AND msg <> '' "
                          "HAVING MAX(create_time) IS NOT NULL;")
        .arg(QLatin1String(row));
}

QList<DbStatement> conversationIndexStatements()
{
    return {
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_chat_msg_conv_last ON chat_msg (whos, chat_name, create_time) "
                        "WHERE msg IS NOT NULL AND msg <> ''"),
         {}},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_chat_msg_unread ON chat_msg (whos, chat_name) "
                        "WHERE in_or_out = 0 AND state = 1 AND msg IS NOT NULL AND msg <> ''"),
         {}},
        {QStringLiteral("CREATE TABLE IF NOT EXISTS chat_conv (whos TEXT NOT NULL, chat_name TEXT NOT NULL, "
                        "last_time INTEGER NOT NULL, PRIMARY KEY (whos, chat_name)) WITHOUT ROWID"),
         {}},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_chat_conv_time ON chat_conv (whos, last_time DESC)"), {}},
        {QStringLiteral("CREATE TRIGGER IF NOT EXISTS chat_conv_insert AFTER INSERT ON chat_msg BEGIN %1 END")
             .arg(refreshConversation("NEW")),
         {}},
        {QStringLiteral("CREATE TRIGGER IF NOT EXISTS chat_conv_update AFTER UPDATE ON chat_msg BEGIN %1 %2 END")
             .arg(refreshConversation("OLD"), refreshConversation("NEW")),
         {}},
        {QStringLiteral("CREATE TRIGGER IF NOT EXISTS chat_conv_delete AFTER DELETE ON chat_msg BEGIN %1 END")
             .arg(refreshConversation("OLD")),
         {}},
        // Files whose messages came before the triggers.
        {QStringLiteral("INSERT INTO chat_conv (whos, chat_name, last_time) "
                        "SELECT whos, chat_name, MAX(create_time) FROM chat_msg WHERE msg IS NOT NULL AND msg <> '' "
                        "AND NOT EXISTS (SELECT 1 FROM chat_conv) GROUP BY whos, chat_name"),
         {}},
    };
}

// Per conversation, newest first: the rows at its newest time with a body, and its unread incoming count.
const QString kConversationList = QStringLiteral(
    "SELECT m.*, (SELECT COUNT(*) FROM chat_msg u WHERE u.whos = ?1 AND u.chat_name = c.chat_name "
    "AND u.in_or_out = 0 AND u.state = 1 AND u.msg IS NOT NULL AND u.msg <> '') AS unread "
    "FROM chat_conv c JOIN chat_msg m ON m.whos = c.whos AND m.chat_name = c.chat_name "
    "AND m.create_time = c.last_time AND m.msg IS NOT NULL AND m.msg <> '' "
    "WHERE c.whos = ?1 ORDER BY c.last_time DESC");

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
    s.upgrades.push_back(DbUpgradeStep{
        2, {QStringLiteral("DROP TABLE IF EXISTS chat_msg"), kCreateMessages, kIndexChatTime, kIndexWhos,
            kCreatePending}});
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
    // A replaced row must refresh its old conversation too (recursive triggers).
    const QStringList pragmas = {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA busy_timeout=5000"),
                                 QStringLiteral("PRAGMA recursive_triggers=ON")};
    for (const QString& pragma : pragmas) {
        try {
            co_await m_db.query(pragma);
        } catch (const std::exception&) {
            // The store works without them.
        }
    }
    const QList<DbStatement> listSupport = conversationIndexStatements();
    co_await m_db.batch(listSupport);
}

DbStatement ChatMsgDao::insertMessage(const ChatMessage& message, const QString& account)
{
    QVariantList values = message.toDbValues();
    if (message.whos.isEmpty())
        values[4] = chatNonNullText(account);
    const QStringList& cols = ChatMessage::columns();
    return DbStatement{QStringLiteral("INSERT OR REPLACE INTO chat_msg (%1) VALUES (%2)")
                           .arg(cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(',')),
                       values};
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
        QStringLiteral("SELECT * FROM chat_msg WHERE chat_name = ? AND whos = ? ORDER BY create_time DESC LIMIT ?");
    const QVariantList args = {chatName, account(), limit};
    const QList<QVariantMap> rows = co_await db().query(sql, args);
    QList<ChatMessage> out;
    out.reserve(rows.size());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        out << ChatMessage::fromDb(*it);
    co_return out;
}

QCoro::Task<std::optional<ChatMessage>> ChatMsgDao::getByMessageId(QString messageId)
{
    const QString sql = QStringLiteral("SELECT * FROM chat_msg WHERE message_id = ? AND whos = ? LIMIT 1");
    const QVariantList args = {messageId, account()};
    const QList<QVariantMap> rows = co_await db().query(sql, args);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return ChatMessage::fromDb(rows.first());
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
    const QString sql = QStringLiteral("SELECT COUNT(*) AS c FROM chat_msg WHERE whos = ? AND in_or_out = 0 "
                                       "AND state = 1 AND msg IS NOT NULL AND msg <> ''");
    const QVariantList args = {account()};
    const QList<QVariantMap> rows = co_await db().query(sql, args);
    co_return rows.isEmpty() ? 0 : numFrom(rows.first().value(QStringLiteral("c")));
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
    const QVariantList args = {account()};
    const QList<QVariantMap> rows = co_await db().query(kConversationList, args);
    const QStringList blocked = AppPrefs::blockedUsers();
    QList<Conversation> out;
    out.reserve(rows.size());
    QHash<QString, qsizetype> at; // two rows at one conversation's newest time: the one read last wins
    for (const QVariantMap& row : rows) {
        const ChatMessage m = ChatMessage::fromDb(row);
        if (m.chatType == 0 && blocked.contains(m.chatName))
            continue;
        const QString title = (m.chatType != 1 && m.inOrOut == 0 && !m.nickname.isEmpty()) ? m.nickname : m.chatName;
        Conversation entry{m.chatName, title, QStringLiteral(""), m, numFrom(row.value(QStringLiteral("unread")))};
        const auto seen = at.constFind(m.chatName);
        if (seen != at.constEnd()) {
            out[*seen] = entry;
            continue;
        }
        at.insert(m.chatName, out.size());
        out << entry;
    }
    co_return out;
}

QCoro::Task<> ChatMsgDao::savePending(ChatPendingItem item)
{
    const QStringList& cols = ChatPendingItem::columns();
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO chat_pending (%1) VALUES (%2)")
                            .arg(cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(','));
    const QVariantList args = item.toDbValues();
    co_await db().execute(sql, args);
}

QCoro::Task<QList<ChatPendingItem>> ChatMsgDao::duePending()
{
    const QString sql =
        QStringLiteral("SELECT * FROM chat_pending WHERE next_attempt_at <= ? ORDER BY create_time ASC LIMIT 1");
    const QVariantList args = {Clock::instance().nowMs()};
    const QList<QVariantMap> rows = co_await db().query(sql, args);
    QList<ChatPendingItem> out;
    for (const QVariantMap& row : rows)
        out << ChatPendingItem::fromDb(row);
    co_return out;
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

QCoro::Task<> ChatMsgDao::deletePending(QString id)
{
    const QString sql = QStringLiteral("DELETE FROM chat_pending WHERE id = ?");
    const QVariantList args = {id};
    co_await db().execute(sql, args);
}
