#pragma once

#include "core/storage/database.h"
#include "core/utils/shared_job.h"
#include "features/mine/models/function_category.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

#include <qcoro/qcorotask.h>

// The read-only basic data behind a profile's option codes: names of the codes of twenty option tables, the
// profession tree, and the height, weight and birth-date lists. The database ships as an asset and is copied into
// the databases folder on first use; table and column names only ever come from the fixed table map.
class BasicDb {
public:
    static constexpr const char* kFileName = "skelby_basic.db";
    static constexpr const char* kDatabaseAsset = ":/qt/qml/Marlowfen/assets/basic/skelby_basic.db";
    static constexpr const char* kBirthdayAsset = ":/qt/qml/Marlowfen/assets/basic/birthday.json";

    // Where the data comes from; an empty folder is the databases folder at the time of the first open.
    struct Sources {
        QString databaseAsset = QString::fromLatin1(kDatabaseAsset);
        QString birthdayAsset = QString::fromLatin1(kBirthdayAsset);
        QString folder;
    };

    // The app's one, over the shipped assets.
    static BasicDb& instance();
    explicit BasicDb(Sources sources);

    // "请选择", the head of every option list (the same text in both languages).
    static QString placeholder();
    static bool isListedTable(const QString& table);

    // "" for a code <= 0 (no database touched), an unlisted table or an unknown code.
    QCoro::Task<QString> nameById(QString table, qint64 id);
    // 0 for an unlisted table, an unknown name or a stored code that is not a number.
    QCoro::Task<qint64> idByName(QString table, QString name);
    // The placeholder, then every name in code order; only the placeholder for an unlisted table.
    QCoro::Task<QStringList> options(QString table);
    QCoro::Task<QString> functionNameById(qint64 id);
    QCoro::Task<QList<FunctionCategory>> professionTree();
    // "year", "month" and "day", each a list of texts (empty when the file lacks it or it is no list).
    QCoro::Task<QMap<QString, QStringList>> birthdayData();

    // The placeholder, then 130cm to 240cm.
    static QStringList heights();
    // The placeholder, then 30kg to 130kg.
    static QStringList weights();

    // The path of the copy (for tests and diagnostics).
    QString copyPath() const;
    // Gives up the handle; the app's instance keeps it for the whole run, tests end theirs.
    QCoro::Task<> close();

private:
    QCoro::Task<Database> open();
    QCoro::Task<Database> copyAndOpen();
    QCoro::Task<QString> nameIn(QString table, QString idCol, QString nameCol, qint64 id);

    Sources m_sources;
    Database m_db;
    std::shared_ptr<SharedJob<Database>> m_opening;
};
