/*
 * Reads one database row by column position, whichever of two sources backs it, and builds the
 * matching SQL text. With m_row set, values come from the worker's row; otherwise the position is
 * turned into a name through m_columns and looked up in the map. The typed readers try the worker
 * row's own accessor first and fall back to converting the QVariant from at(). The object only
 * borrows its sources, so they must outlive it.
 */
#include "features/chat/chat_row.h"

#include "core/storage/database.h"
#include "core/utils/lenient.h"
#include "features/chat/chat_models.h"

QVariant ChatRow::at(int column) const
{
    // A position past the worker row's last column gives an invalid QVariant, the same as a name
    // absent from the map.
    if (m_row)
        return fromWorker(column) ? m_row->value(column) : QVariant();
    return m_map->value(m_columns->at(column));
}

bool ChatRow::fromWorker(int column) const { return m_row && column < m_row->columnCount(); }

std::optional<QString> ChatRow::storedText(int column) const
{
    if (fromWorker(column))
        return m_row->text(column);
    // An invalid or numeric value fails the type test below, so it is reported as no text instead
    // of being converted.
    const QVariant v = at(column);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

QString ChatRow::text(int column) const
{
    // A worker value that is not available as text drops through to the QVariant conversion, which
    // also serves map rows.
    if (fromWorker(column)) {
        if (std::optional<QString> t = m_row->text(column))
            return *std::move(t);
    }
    return chatValueText(at(column));
}

qint64 ChatRow::integer(int column) const
{
    if (fromWorker(column)) {
        if (const std::optional<qint64> n = m_row->integer(column))
            return *n;
    }
    return numFrom(at(column));
}

QVariantMap ChatRow::toMap(const QStringList& columns, const QVariantList& values)
{
    QVariantMap row;
    // value(i) yields an invalid QVariant when the value list is shorter, so every column still
    // gets a key.
    for (qsizetype i = 0; i < columns.size(); ++i)
        row.insert(columns[i], values.value(i));
    return row;
}

QString ChatRow::insertSql(const QString& table, const QStringList& columns)
{
    // One placeholder per column: three columns a, b, c give "(a,b,c) VALUES (?,?,?)". Values must
    // be bound in that same order. An existing row with the same unique key is replaced whole.
    return QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(','));
}

QString ChatRow::selectSql(const QString& table, const QStringList& columns)
{
    return QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), table);
}
