#pragma once

// The chat controller's awaits, shared by its source files.

#include "core/utils/async.h"
#include "features/chat/chat_controller.h"

template <typename T>
QCoro::Task<T> ChatController::within(Scope scope, QCoro::Task<T> task)
{
    return guarded(this, std::move(task), [this, scope = std::move(scope)] { return isCurrent(scope); });
}
