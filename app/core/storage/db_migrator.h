#pragma once

#include "core/storage/database.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

// The one-time copy, per member, of the member's rows out of the shared files of earlier builds
// (skelby_chat.db, skelby_contact.db, skelby_story.db) into the per-account files. The old files are only read.
// Each of the three copies is done once per member and marked on its own, both as an account preference and as a
// file in the databases folder that survives log-out; rows go in with insert-or-ignore, so a row already in the
// per-account file (newer, or deleted and then copied again) is never overwritten. A copy whose target table does
// not exist yet copies nothing and waits for the next start; a copy that fails runs again then; neither touches
// the others. When all three are done the member's overall mark is written. Failures never reach the user.
class DbMigrator {
public:
    static QCoro::Task<> migrateIfNeeded();
    static QCoro::Task<bool> legacyFileExists(QString path);

    // The mark's file for a member (all copies done), in the databases folder.
    static QString markPath(const QString& user);
    // The mark's file of one copy ("chat", "contact", "story").
    static QString copyMarkPath(const QString& user, const QString& copy);

private:
    DbMigrator() = delete;

    // One old shared file and the per-account file its member's rows go to.
    struct LegacyCopy {
        QString name; // of its mark
        QString legacyFile;
        QString baseName;
        DbOptions options;
        bool openAtOnce = false;                         // else opened only when there are rows to copy
        std::vector<std::pair<QString, QString>> tables; // table, column naming the owning member
    };
    enum class Outcome { Done, Waiting };
    static QCoro::Task<Outcome> copyFile(LegacyCopy copy, QString user);
    static QList<LegacyCopy> copies();
    static QCoro::Task<std::optional<Database>> openLegacy(QString path);
    static QCoro::Task<bool> hasTable(Database db, QString name);
    static QCoro::Task<QStringList> commonColumns(Database oldDb, QString oldTable, Database newDb, QString newTable);
    static QVariantMap pick(const QVariantMap& row, const QStringList& columns);
    // Adds the rows, reduced to the columns both files' tables have, in one batch.
    static QCoro::Task<> copyRows(Database oldDb, Database newDb, QString table, QList<QVariantMap> rows);
    static QCoro::Task<QList<QVariantMap>> ownRows(Database oldDb, QString table, QString ownerColumn, QString user);
};
