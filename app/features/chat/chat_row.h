#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class DbRow;

// One row of a chat table seen through the table's columns in order: by name from a map, or by position as the
// database worker reads it (the columns selected in table order). Readers of both are the same code.
class ChatRow {
public:
    ChatRow(const QVariantMap& row, const QStringList& columns)
        : m_map(&row)
        , m_columns(&columns)
    {
    }
    explicit ChatRow(const DbRow& row)
        : m_row(&row)
    {
    }

    QVariant at(int column) const;
    // The value only when it is a text.
    std::optional<QString> storedText(int column) const;
    // A missing or NULL text is empty; numbers in their text form.
    QString text(int column) const;
    // A missing, NULL or unreadable integer is 0.
    qint64 integer(int column) const;

    // The values under their columns.
    static QVariantMap toMap(const QStringList& columns, const QVariantList& values);
    // "INSERT OR REPLACE INTO table (columns) VALUES (?, ...)".
    static QString insertSql(const QString& table, const QStringList& columns);
    // "SELECT columns FROM table", the columns in table order for the positional readers.
    static QString selectSql(const QString& table, const QStringList& columns);

private:
    bool fromWorker(int column) const;

    const QVariantMap* m_map = nullptr;
    const QStringList* m_columns = nullptr;
    const DbRow* m_row = nullptr;
};
