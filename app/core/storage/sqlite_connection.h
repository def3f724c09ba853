#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
class DbRow;

// One open SQLite file, used only on the database worker thread. Every failure is thrown as DbError.
class SqliteConnection {
public:
    // Opens (and, unless read-only, creates) the file and proves it is a database by reading its version.
    static std::unique_ptr<SqliteConnection> open(const QString& path, bool readOnly);
    ~SqliteConnection();

    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    QList<QVariantMap> query(const QString& sql, const QVariantList& args);
    // Hands each result row to `each` while the statement is on it.
    void forEachRow(const QString& sql, const QVariantList& args, const std::function<void(const DbRow&)>& each);
    // Runs one statement; gives the number of rows it changed.
    qint64 execute(const QString& sql, const QVariantList& args);
    // Runs one statement once per list of values, prepared once.
    void executeEach(const QString& sql, const QList<QVariantList>& argsList);
    qint64 lastInsertId() const;

    int userVersion();
    void setUserVersion(int version);
    void setBusyTimeout(int ms);
    void setWalJournal();
    bool inTransaction() const;

private:
    explicit SqliteConnection(sqlite3* db);

    sqlite3* m_db;
};
