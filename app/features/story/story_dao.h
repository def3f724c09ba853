#pragma once

#include "core/storage/account_database.h"
#include "features/story/models/story_item.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The stored story notes (`story` in the signed-in account's story.db). One instance serves the whole process and
// shares its connection with StoryPendingDao; every call first moves to the current account's file. Database
// errors reach the caller.
class StoryDao {
public:
    static constexpr int kVersion = 3;

    static StoryDao& instance();
    // Creation and the upgrades from versions 1 and 2.
    static DbSchema schema();

    // The current account's story.db, reopened when the account changed.
    QCoro::Task<Database> database();

    // The member's stories with a story time, newest first (by text, so times with a leading "-" come last).
    QCoro::Task<QList<StoryItem>> getAllStory(QString username);
    // Adds a row (a new id each time, whatever the item's id).
    QCoro::Task<> saveStory(StoryItem item);
    QCoro::Task<> reMoveAllStory(QString username);
    // The member's stored stories become these, in one transaction: a failure leaves the old ones. Reads back as
    // if all were deleted and these added in their order; rows already as they are keep their ids, and when
    // every row is, nothing is written.
    QCoro::Task<> replaceAllStory(QString username, QList<StoryItem> items);
    QCoro::Task<> delStoryForStoryId(qint64 storyId);

    // Moves when the stored stories may have changed through this DAO (as a write starts and as it ends) and when
    // another file is opened: a list read while it stood still is still the stored one. A replacement that finds
    // every row as it is leaves it.
    quint64 storyWrites() const { return m_writes; }

private:
    struct WriteMark;

public:
    // Held across a write to `story` made outside this DAO on the shared connection (the queue's commit of an
    // upload), so a list read meanwhile is read again.
    [[nodiscard]] WriteMark markWrite();

    // The file it is open under ("" when closed).
    QString openPath() const { return m_account.openPath(); }
    QCoro::Task<> close();

private:
    StoryDao();

    // Moves the count as a write starts and again as it ends, thrown or not.
    struct WriteMark {
        explicit WriteMark(quint64& writes)
            : m_writes(writes)
        {
            ++m_writes;
        }
        ~WriteMark() { ++m_writes; }
        WriteMark(const WriteMark&) = delete;
        WriteMark& operator=(const WriteMark&) = delete;
        quint64& m_writes;
    };

    AccountDatabase m_account;
    QString m_preparedPath;
    quint64 m_writes = 0;
};

inline StoryDao::WriteMark StoryDao::markWrite() { return WriteMark(m_writes); }
