#pragma once

#include "core/storage/database.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The per-account chat database (chat.db) keeps a WAL journal and waits up to 5000 ms for a lock.
inline constexpr DbOptions kChatDbOptions{.walJournal = true, .busyTimeoutMs = 5000};

// The per-account database of one store. Before every use the file name is computed again (DbNaming::file of
// the base name, in the databases folder); when it changed (another member signed in, another region) the old
// connection is closed and the member's own file opened, so no restart is needed. Uses that start together
// while the file is being opened end up on one connection.
class AccountDatabase {
public:
    AccountDatabase(QString baseName, DbSchema schema, DbOptions options = {});

    // The open database of the current account. Throws DbError when the stored user name could leave the
    // databases folder, and whatever opening the file throws.
    QCoro::Task<Database> use();
    // The absolute path it is open under ("" when not open).
    QString openPath() const;
    QCoro::Task<> close();

private:
    QString m_baseName;
    DbSchema m_schema;
    DbOptions m_options;
    Database m_db;
    QString m_path;
};
