#pragma once

#include "support/wait_until.h"

#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace run_task_detail {

template <typename T>
struct State {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> drive(std::shared_ptr<State<T>> state, QCoro::Task<T> task)
{
    try {
        state->result = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}

} // namespace run_task_detail

// Drives a task to its end on the event loop; gives nothing when it did not end within timeoutMs of real time
// (a hang). An exception of the task is thrown to the test.
template <typename T>
std::optional<T> runTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto state = std::make_shared<run_task_detail::State<T>>();
    run_task_detail::drive<T>(state, std::move(task));
    waitUntil([&] { return state->done; }, timeoutMs);
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(state->result);
}

// A step started without waiting for it; `done` once it ended, with its error if any.
struct StartedTask {
    bool done = false;
    std::exception_ptr error;
};

inline std::shared_ptr<StartedTask> startTask(QCoro::Task<> task)
{
    auto state = std::make_shared<StartedTask>();
    [](std::shared_ptr<StartedTask> s, QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    }(state, std::move(task));
    return state;
}

// For tasks without a value: true when the task ended in time.
inline bool runVoidTask(QCoro::Task<> task, int timeoutMs = 10000)
{
    const auto state = startTask(std::move(task));
    waitUntil([&] { return state->done; }, timeoutMs);
    if (state->error)
        std::rethrow_exception(state->error);
    return state->done;
}
