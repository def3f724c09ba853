#pragma once

#include "core/storage/account_database.h"
#include "features/lecture/models/lecture_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

// The per-account lecture store (lecture.db, table tb_lecture_list). Every operation opens the current account's
// file first (a change of account or country moves to the other file) and is one request to the database worker,
// so operations run one after another in the order they were made. A file that cannot be opened raises the
// database layer's DbError. UI thread.
class LectureDao {
public:
    static constexpr int kVersion = 1;
    static constexpr const char* kBaseName = "lecture.db";

    static LectureDao& instance();

    // Newest first (create_time descending).
    QCoro::Task<QList<LectureItem>> getAll();
    // Replaces the row with the same video_id (the row gets a new id).
    QCoro::Task<> upsert(LectureItem item);
    QCoro::Task<> deleteById(QString videoId);
    // Every stored video_id; a null one reads as "".
    QCoro::Task<QStringList> getAllIds();
    QCoro::Task<> removeAll();
    // The largest create_time, 0 when the table is empty.
    QCoro::Task<qint64> getLastTime();
    // In one transaction: when keep is given, the rows whose video_id is neither empty nor in it go; then every
    // item is upserted, in order. A failure changes nothing.
    QCoro::Task<> applySync(std::optional<QSet<QString>> keep, QList<LectureItem> items);

    // The account file the store uses now (DbNaming of "lecture.db").
    static QString currentFile();
    // Gives the file back (tests, log-out); the next operation opens it again.
    QCoro::Task<> close();

private:
    LectureDao();

    AccountDatabase m_account;
};
