/*
 * Answers lookups of option codes, names and professions from a read-only SQLite copy of a bundled
 * asset. Each query goes through open(), which hands out the held database or joins the one
 * running job that refreshes the copy and opens it. Table names coming from callers are matched
 * against a fixed list before they reach any SQL, while values are bound as parameters. The
 * birth-date lists come from a JSON asset and need no database, and the height and weight lists
 * are computed.
 */
#include "features/mine/basic_db.h"

#include "core/storage/database_factory.h"
#include "core/storage/db_error.h"
#include "core/utils/row_values.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

struct OptionTable {
    const char* table;
    const char* idCol;
    const char* nameCol;
};

// The only tables and columns any query names.
constexpr std::array<OptionTable, 20> kTables = {{
    {"t_sex", "sex_id", "sex_zh"},
    {"t_marital", "marital_id", "marital_zh"},
    {"t_country", "country_id", "country_zh"},
    {"t_nation", "nation_id", "nation_zh"},
    {"t_shape", "shape_id", "shape_zh"},
    {"t_character", "character_id", "character_zh"},
    {"t_constellation", "constellation_id", "constellation_zh"},
    {"t_education", "education_id", "education_zh"},
    {"t_sport", "sport_id", "sport_zh"},
    {"t_smoke", "smoke_id", "smoke_zh"},
    {"t_drink", "drink_id", "drink_zh"},
    {"t_house", "house_id", "house_zh"},
    {"t_car", "car_id", "car_zh"},
    {"t_how_marital", "how_marital_id", "how_marital_zh"},
    {"t_havechildren", "children_id", "children_zh"},
    {"t_want_children", "wantChildren_id", "wantChildren_zh"},
    {"t_movie", "movie_id", "movie_zh"},
    {"t_music", "music_id", "music_zh"},
    {"t_monthly", "monthly_id", "monthly_zh"},
    {"t_profession", "profession_id", "profession_zh"},
}};

// Gives the entry whose table name matches exactly, or nullptr. SQL identifiers cannot be bound
// with "?", so callers build their queries from the entry's constants and not from the text they
// were given.
const OptionTable* listed(const QString& table)
{
    for (const OptionTable& t : kTables) {
        if (table == QLatin1String(t.table))
            return &t;
    }
    return nullptr;
}

// A stored code read as its decimal text; 0 when it is none.
qint64 decimal(const QVariantMap& row, const char* column)
{
    bool ok = false;
    const qint64 value = RowValues::text(row, column).toLongLong(&ok);
    return ok ? value : 0;
}

constexpr qint64 kHeaderSize = 100;
constexpr qint64 kUserVersionOffset = 60;

// The user_version of an SQLite file's header; none when the header is missing or not SQLite's.
std::optional<quint32> userVersion(const QByteArray& header)
{
    // The size check also guards the loop below, which reads bytes 60 to 63.
    if (header.size() < kHeaderSize || !header.startsWith("SQLite format 3"))
        return std::nullopt;
    quint32 v = 0;
    // The number is stored big-endian, so each step shifts the earlier bytes up: 0, 0, 1, 2 gives
    // 1 * 256 + 2 = 258.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<uchar>(header.at(kUserVersionOffset + i));
    return v;
}

QByteArray headerOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which userVersion() turns into "none",
    // the same as a file that is not a database.
    return file.open(QIODevice::ReadOnly) ? file.read(kHeaderSize) : QByteArray();
}

QStringList textsOf(const nlohmann::ordered_json& value)
{
    QStringList texts;
    if (!value.is_array())
        return texts;
    // Elements that are not strings are taken as their JSON text, so the number 1990 and the
    // string "1990" both become 1990.
    for (const auto& element : value)
        texts << (element.is_string() ? QString::fromStdString(element.get<std::string>())
                                      : QString::fromStdString(element.dump()));
    return texts;
}

// Both ends are included and the placeholder takes position 0, so a value n stands at n - from +
// 1: with from = 130, "175cm" is at 46.
QStringList numbered(int from, int to, const char* unit)
{
    QStringList list{BasicDb::placeholder()};
    for (int n = from; n <= to; ++n)
        list << QString::number(n) + QLatin1String(unit);
    return list;
}

} // namespace

BasicDb& BasicDb::instance()
{
    // Built on the first call; no file is touched until the first lookup.
    static BasicDb db{Sources{}};
    return db;
}

BasicDb::BasicDb(Sources sources)
    : m_sources(std::move(sources))
{
}

QString BasicDb::placeholder() { return QStringLiteral("请选择"); }

bool BasicDb::isListedTable(const QString& table) { return listed(table) != nullptr; }

QString BasicDb::copyPath() const
{
    // Worked out anew on each call, so an empty folder follows whatever databasesPath() gives at
    // that moment.
    const QString folder = m_sources.folder.isEmpty() ? databasesPath() : m_sources.folder;
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

QCoro::Task<Database> BasicDb::open()
{
    if (m_db.isOpen()) {
        Database held = m_db;
        co_return held;
    }
    // Callers that arrive while the copy or the open runs wait for that one.
    if (!m_opening || m_opening->isDone())
        m_opening = SharedJob<Database>::start(copyAndOpen());
    // The local pointer keeps this job alive through the wait even if another caller replaces
    // m_opening meanwhile.
    const auto job = m_opening;
    Database db = co_await job->wait();
    m_db = db;
    co_return db;
}

QCoro::Task<> BasicDb::close()
{
    // An open still under way is waited for first, so that closing does not run alongside the
    // copy. Its failure is already reported to the callers that asked for the database and must
    // not make close() throw.
    if (m_opening && !m_opening->isDone()) {
        const auto job = m_opening;
        try {
            co_await job->wait();
        } catch (...) {
            // Nothing was opened.
        }
    }
    // The member is emptied before the wait, so a caller arriving while the handle closes is not
    // given that handle.
    Database held = std::exchange(m_db, Database());
    co_await held.close();
}

QCoro::Task<Database> BasicDb::copyAndOpen()
{
    const QString path = copyPath();
    // Reading the header is enough to compare versions, without opening either file as a database.
    const std::optional<quint32> shipped = userVersion(headerOf(m_sources.databaseAsset));
    const bool present = QFile::exists(path);
    // A copy older than the shipped asset, or one that is not a database at all, is replaced like a missing one.
    const std::optional<quint32> copied = present ? userVersion(headerOf(path)) : std::nullopt;
    // With version 3 shipped, a copy at 2 is replaced, while copies at 3 or 4 stay. When the
    // asset's version cannot be read, a copy with a valid header is kept.
    if (!present || !copied || (shipped && *copied < *shipped)) {
        QFile asset(m_sources.databaseAsset);
        if (!asset.open(QIODevice::ReadOnly))
            throw DbError(0, QStringLiteral("the basic data cannot be read: ") + asset.errorString());
        const QByteArray bytes = asset.readAll();
        // Written under a temporary name and renamed into place: an interrupted copy never stands as the file.
        QSaveFile file(path);
        // The order matters: commit() is reached only after every byte was accepted. If any step
        // fails, QSaveFile drops its temporary file and an earlier copy stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw DbError(0, QStringLiteral("the basic data cannot be copied: ") + file.errorString());
    }
    DbOptions options;
    options.readOnly = true;
    Database db = co_await Database::open(path, DbSchema{}, options);
    co_return db;
}

QCoro::Task<QString> BasicDb::nameIn(QString table, QString idCol, QString nameCol, qint64 id)
{
    const Database db = co_await open();
    // Names are inserted into the text as they are, so callers must pass constants only; just the
    // id is bound.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1").arg(nameCol, table, idCol);
    const QVariantList args{id};
    const QList<QVariantMap> rows = co_await db.query(sql, args);
    co_return rows.isEmpty() ? QString() : RowValues::text(rows.first(), nameCol.toLatin1().constData());
}

QCoro::Task<QString> BasicDb::nameById(QString table, qint64 id)
{
    if (id <= 0)
        co_return QString();
    // Opened before the table check, so a database that cannot be opened raises its error for an
    // unlisted table too. nameIn() then gets the handle through its own open().
    co_await open();
    const OptionTable* t = listed(table);
    if (!t)
        co_return QString();
    const QString name =
        co_await nameIn(QLatin1String(t->table), QLatin1String(t->idCol), QLatin1String(t->nameCol), id);
    co_return name;
}

QCoro::Task<qint64> BasicDb::idByName(QString table, QString name)
{
    const Database db = co_await open();
    const OptionTable* t = listed(table);
    if (!t)
        co_return 0;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1")
                            .arg(QLatin1String(t->idCol), QLatin1String(t->table), QLatin1String(t->nameCol));
    const QVariantList args{name};
    const QList<QVariantMap> rows = co_await db.query(sql, args);
    // No matching row and a stored code that is not a number both end as 0, so callers cannot tell
    // them apart.
    co_return rows.isEmpty() ? 0 : decimal(rows.first(), t->idCol);
}

QCoro::Task<QStringList> BasicDb::options(QString table)
{
    const Database db = co_await open();
    // The placeholder goes in first, so position 0 means "not chosen" and a name's position in
    // this list can be used directly as a wheel position.
    QStringList names{placeholder()};
    const OptionTable* t = listed(table);
    if (!t)
        co_return names;
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1 asc")
                            .arg(QLatin1String(t->idCol), QLatin1String(t->nameCol), QLatin1String(t->table));
    const QList<QVariantMap> rows = co_await db.query(sql);
    for (const QVariantMap& row : rows)
        names << RowValues::text(row, t->nameCol);
    co_return names;
}

QCoro::Task<QString> BasicDb::functionNameById(qint64 id)
{
    if (id <= 0)
        co_return QString();
    // t_function is not among the listed tables, so its names are given here as literals and
    // nameIn() is called directly.
    const QString name =
        co_await nameIn(QStringLiteral("t_function"), QStringLiteral("function_id"), QStringLiteral("function_zh"), id);
    co_return name;
}

QCoro::Task<QList<FunctionCategory>> BasicDb::professionTree()
{
    const Database db = co_await open();
    // Serves two depths. Categories are the rows with pid 0 and mid 0; the subs of a category with
    // sid 7 are the rows with pid 7 and mid 0. Items hang on a sub through mid alone, which the
    // second query uses.
    const QString level =
        QStringLiteral("SELECT sid, function_zh FROM t_function WHERE pid = ? AND mid = ? ORDER BY function_id asc");
    const QString items =
        QStringLiteral("SELECT function_id, function_zh FROM t_function WHERE mid = ? ORDER BY function_id asc");
    QList<FunctionCategory> tree;
    const QVariantList top{0, 0};
    const QList<QVariantMap> categories = co_await db.query(level, top);
    for (const QVariantMap& categoryRow : categories) {
        FunctionCategory category;
        category.name = RowValues::text(categoryRow, "function_zh");
        const QVariantList under{decimal(categoryRow, "sid"), 0};
        const QList<QVariantMap> subRows = co_await db.query(level, under);
        QList<qint64> seen;
        for (const QVariantMap& subRow : subRows) {
            FunctionSub sub;
            sub.sid = decimal(subRow, "sid");
            // A sid of 0, which decimal() also gives for unreadable text, would make the items
            // query match mid = 0, the rows of the upper levels. For a repeated sid the first row
            // wins, which keeps its items from appearing twice.
            if (sub.sid == 0 || seen.contains(sub.sid))
                continue;
            seen << sub.sid;
            sub.name = RowValues::text(subRow, "function_zh");
            const QVariantList mid{sub.sid};
            const QList<QVariantMap> itemRows = co_await db.query(items, mid);
            // Items with a real code first, each name once.
            QList<QVariantMap> ordered;
            for (const QVariantMap& row : itemRows) {
                if (decimal(row, "function_id") > 0)
                    ordered << row;
            }
            // The second pass adds the rows without a usable code after the others, each group
            // still in query order. The loop below keeps the first of equal names, so of "A" with
            // code 0 and "A" with code 12 the one with 12 stays.
            for (const QVariantMap& row : itemRows) {
                if (decimal(row, "function_id") <= 0)
                    ordered << row;
            }
            QStringList names;
            for (const QVariantMap& row : ordered) {
                const QString name = RowValues::text(row, "function_zh");
                if (names.contains(name))
                    continue;
                names << name;
                sub.items << FunctionSubItem{decimal(row, "function_id"), name};
            }
            category.subs << sub;
        }
        tree << category;
    }
    co_return tree;
}

QCoro::Task<QMap<QString, QStringList>> BasicDb::birthdayData()
{
    QFile file(m_sources.birthdayAsset);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the birth-date lists cannot be read: " + file.errorString().toStdString());
    // A malformed file raises its decoding error.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(file.readAll().toStdString());
    QMap<QString, QStringList> lists;
    // The three keys are inserted in every case, so callers find an empty list rather than a
    // missing entry.
    for (const char* key : {"year", "month", "day"})
        lists.insert(QLatin1String(key), json.is_object() && json.contains(key) ? textsOf(json[key]) : QStringList());
    co_return lists;
}

QStringList BasicDb::heights() { return numbered(130, 240, "cm"); }

QStringList BasicDb::weights() { return numbered(30, 130, "kg"); }
