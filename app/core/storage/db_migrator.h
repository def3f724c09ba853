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
// Done once per member: the mark is kept both as the account preference and as a file in the databases folder
// that survives log-out, so a later run never overwrites newer rows with old ones. A copy that fails leaves no
// mark and runs again at the next start. Failures never reach the user.
class DbMigrator {
public:
    static QCoro::Task<> migrateIfNeeded();
    static QCoro::Task<bool> legacyFileExists(QString path);

    // The mark's file for a member, in the databases folder.
    static QString markPath(const QString& user);

private:
    DbMigrator() = delete;

    // One old shared file and the per-account file its member's rows go to.
    struct LegacyCopy {
        QString legacyFile;
        QString baseName;
        DbOptions options;
        bool openAtOnce = false; // else opened only when there are rows to copy
        std::vector<std::pair<QString, QString>> tables; // table, column naming the owning member
    };
    static QCoro::Task<> copyFile(LegacyCopy copy, QString user);

    static QCoro::Task<> migrateChat(QString user);
    static QCoro::Task<> migrateContact(QString user);
    static QCoro::Task<> migrateStory(QString user);
    static QCoro::Task<std::optional<Database>> openLegacy(QString path);
    static QCoro::Task<bool> hasTable(Database db, QString name);
    static QCoro::Task<QStringList> commonColumns(Database oldDb, QString oldTable, Database newDb, QString newTable);
    static QVariantMap pick(const QVariantMap& row, const QStringList& columns);
    // Adds the rows, reduced to the columns both files' tables have, in one batch.
    static QCoro::Task<> copyRows(Database oldDb, Database newDb, QString table, QList<QVariantMap> rows);
    static QCoro::Task<QList<QVariantMap>> ownRows(Database oldDb, QString table, QString ownerColumn, QString user);
};
