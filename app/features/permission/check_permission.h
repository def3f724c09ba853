#pragma once

#include "features/login/self_records_source.h"
#include "models/user.h"
#include "models/user_perm.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Whether the signed-in member may do something, decided from local data only: the member cache, the room and
// friend tables and the chat store. The rules only answer; the calling page chooses what to show on a no. Errors of
// the stores reach the caller. UI thread only.
class CheckPermission {
public:
    static constexpr qint64 kAdministratorRole = 10;
    static constexpr qint64 kDefaultRefreshIntervalMs = 30'000;
    static constexpr int kTypePictureOrVideo = 24;
    static constexpr int kTypeLecture = 25;

    static QCoro::Task<bool> checkCanSend(int type);
    static QCoro::Task<bool> checkCanSave();
    static QCoro::Task<bool> checkCanChangeABO();
    static QCoro::Task<bool> checkCanChangeServer();
    static QCoro::Task<bool> checkCanReadBook();
    static QCoro::Task<bool> checkTeamTodo(QString action);
    static bool canTeamTodoOf(const UserPerm& perm, const QString& action, qint64 roleId);
    static QCoro::Task<bool> checkCanChat(QString chatName);
    static QCoro::Task<bool> checkCanSee(QString chatName, QString username, QString plate);
    static QCoro::Task<bool> isSelfLocked();

    // Brings the member's own records up to date from the server unless that succeeded for this member less than
    // minIntervalMs ago. One refresh runs at a time; later callers wait for it. Never raises.
    // fetch brings the records (the profile call when empty).
    static QCoro::Task<> refreshSelfPerm(qint64 minIntervalMs = kDefaultRefreshIntervalMs,
                                         SelfRecordsSource::Fetch fetch = {});

    // Forgets the refresh times (tests).
    static void resetRefreshState();

    // A chat name naming a room rather than a member.
    static bool isRoomName(const QString& chatName);

private:
    CheckPermission() = delete;

    static QCoro::Task<User> me();
    static QCoro::Task<UserPerm> permOf(QString username);
    static bool plateVisible(const UserPerm& target, const QString& plate);
};
