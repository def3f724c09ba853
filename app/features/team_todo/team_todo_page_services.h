#pragma once

#include "features/contacts/models/friend.h"
#include "features/contacts/models/room.h"
#include "models/user.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class TeamTodoController;

// What the team todo pages (team list, todo list, editor) reach outside themselves besides the controller's
// operations; the app's wiring fills it. Tests replace single slots to make a step fail or wait.
struct TeamTodoPageServices {
    std::function<TeamTodoController*()> controller;
    // The member's visible friends, group rooms and cached member records (most recently updated first); each opens
    // the store it reads and throws when that fails.
    std::function<QCoro::Task<QList<Friend>>(QString owner)> friends;
    std::function<QCoro::Task<QList<Room>>(QString owner)> groupRooms;
    std::function<QCoro::Task<QList<User>>()> users;
    // Fills the member cache (memory, store, server) for a user name.
    std::function<QCoro::Task<std::optional<User>>(QString username)> userOf;
    std::function<std::optional<QString>(const QString& username)> cachedNickname;
    std::function<QCoro::Task<bool>(QString action)> checkTeamTodo;

    // The real services over the given controller (the app's when null).
    static TeamTodoPageServices forApp(TeamTodoController* controller = nullptr);
};
