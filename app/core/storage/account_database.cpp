#include "core/storage/account_database.h"

#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "core/storage/db_error.h"
#include "core/storage/db_naming.h"

#include <QDir>

#include <sqlite3.h>

AccountDatabase::AccountDatabase(QString baseName, DbSchema schema, DbOptions options)
    : m_baseName(std::move(baseName))
    , m_schema(std::move(schema))
    , m_options(options)
{
}

QCoro::Task<Database> AccountDatabase::use()
{
    if (!DbNaming::isSafeUserName(AppPrefs::username()))
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("[Db] refused a user name that could leave the databases folder"));
    const QString path = QDir::cleanPath(QDir(databasesPath()).absoluteFilePath(DbNaming::file(m_baseName)));
    // Returned through a copy: QCoro's co_return moves from a non-const lvalue, which would empty the member.
    const Database current = m_db;
    if (current.isOpen() && m_path == path)
        co_return current;

    Database fresh = co_await Database::open(path, m_schema, m_options);
    if (m_db.isOpen() && m_path == path) {
        // Another use opened the same file meanwhile and came back first: keep its connection.
        co_await fresh.close();
        const Database kept = m_db;
        co_return kept;
    }
    Database old = std::exchange(m_db, fresh);
    m_path = path;
    co_await old.close();
    co_return fresh;
}

QString AccountDatabase::openPath() const { return m_db.isOpen() ? m_path : QString(); }

QCoro::Task<> AccountDatabase::close()
{
    Database old = std::exchange(m_db, Database());
    m_path.clear();
    co_await old.close();
}
