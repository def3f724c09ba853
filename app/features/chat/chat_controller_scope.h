#pragma once

// The chat controller's awaits, shared by its source files.

#include "core/utils/async.h"
#include "features/chat/chat_controller.h"

#include <QPointer>

template <typename T>
QCoro::Task<T> ChatController::within(Scope scope, QCoro::Task<T> task)
{
    QPointer<ChatController> self(this);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        if (!self || !self->isCurrent(scope))
            throw OwnerGone{};
    } else {
        T value = co_await std::move(task);
        if (!self || !self->isCurrent(scope))
            throw OwnerGone{};
        co_return value;
    }
}
