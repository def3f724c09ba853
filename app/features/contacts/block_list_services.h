#pragma once

#include "models/user.h"

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// What the block list page reaches outside itself; the app's wiring fills it. An empty slot makes its step do
// nothing.
struct BlockListServices {
    // The blocked list as stored.
    std::function<QStringList()> blockedUsers;
    // A member's record (member cache first, then the server); nothing when unknown.
    std::function<QCoro::Task<std::optional<User>>(QString username)> userOf;
    // Takes the name off the blocked list, then tells the server; runs to its end even when the page went.
    std::function<QCoro::Task<>(QString username)> unblock;

    static BlockListServices forApp();
};
