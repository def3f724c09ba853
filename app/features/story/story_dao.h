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
    // The member's stored stories become these, in one transaction: a failure leaves the old ones.
    QCoro::Task<> replaceAllStory(QString username, QList<StoryItem> items);
    QCoro::Task<> delStoryForStoryId(qint64 storyId);

    // Moves when the stored stories may have changed through this DAO (as a write starts and as it ends) and when
    // another file is opened: a list read while it stood still is still the stored one.
    quint64 storyWrites() const { return m_writes; }

    // The file it is open under ("" when closed).
    QString openPath() const { return m_account.openPath(); }
    QCoro::Task<> close();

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
    // Held across a write of the stored stories made through database() elsewhere (the queue's commit of an
    // uploaded story), so a list read before it is not taken for the stored one.
    [[nodiscard]] WriteMark markWrite() { return WriteMark(m_writes); }

private:
    StoryDao();

    AccountDatabase m_account;
    QString m_preparedPath;
    quint64 m_writes = 0;
};
