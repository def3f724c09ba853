#pragma once

#include "core/utils/clock.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace time_limit_detail {

struct Empty {};

template <typename T>
struct State {
    using Value = std::conditional_t<std::is_void_v<T>, Empty, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool settled = false; // finished or timed out, whichever came first
    std::coroutine_handle<> waiter;
    TimerHandle timer;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        timer.cancel();
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

template <typename T>
QCoro::Task<> drive(std::shared_ptr<State<T>> state, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (!state->settled)
                state->value.emplace();
        } else {
            T v = co_await std::move(task);
            if (!state->settled)
                state->value.emplace(std::move(v));
        }
    } catch (...) {
        if (!state->settled)
            state->error = std::current_exception();
    }
    state->settle();
}

template <typename T>
struct Awaiter {
    std::shared_ptr<State<T>> state;
    qint64 ms;

    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> h)
    {
        state->waiter = h;
        std::weak_ptr<State<T>> weak = state;
        state->timer = Clock::instance().singleShot(ms, nullptr, [weak] {
            if (auto s = weak.lock())
                s->settle();
        });
    }
    void await_resume() const noexcept {}
};

} // namespace time_limit_detail

// Awaits task for at most ms on the project clock. Gives nothing when the time ran out first (the task keeps
// running; what it ends with later is dropped, so tasks whose outcome matters handle it themselves). An error of
// the task within the time is thrown.
template <typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, qint64 ms)
{
    auto state = std::make_shared<time_limit_detail::State<T>>();
    time_limit_detail::drive<T>(state, std::move(task));
    // A named awaiter: GCC 12 destroys braced temporaries of a co_await expression twice.
    time_limit_detail::Awaiter<T> waiter{state, ms};
    co_await waiter;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

// True when the task ended within ms.
inline QCoro::Task<bool> awaitWithin(QCoro::Task<> task, qint64 ms)
{
    auto state = std::make_shared<time_limit_detail::State<void>>();
    time_limit_detail::drive<void>(state, std::move(task));
    time_limit_detail::Awaiter<void> waiter{state, ms};
    co_await waiter;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return state->value.has_value();
}
