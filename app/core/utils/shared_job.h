/*
 * Shares one coroutine's outcome among several waiters. start launches drive, which awaits the
 * task, stores its value or error, marks the job done and resumes the queued waiters; wait queues
 * the caller unless the job is done, then rethrows or returns a copy. Nothing here is locked, so
 * the job and its waiters belong on one thread.
 */
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

// A step that runs once while any number of callers await its end; each gets its value or its error.
template <typename T = void>
class SharedJob : public std::enable_shared_from_this<SharedJob<T>> {
    struct Empty {};
    using Value = std::conditional_t<std::is_void_v<T>, Empty, T>;

public:
    static std::shared_ptr<SharedJob> start(QCoro::Task<T> task)
    {
        std::shared_ptr<SharedJob> job(new SharedJob);
        // The task starts at once and may finish inside this call. The coroutine's own shared_ptr
        // keeps the job alive until then, even if the caller drops it.
        drive(job, std::move(task));
        return job;
    }

    bool isDone() const { return m_done; }

    QCoro::Task<T> wait()
    {
        // Held in the waiter's frame, so the job outlives the suspension and the reads after it.
        auto self = this->shared_from_this();
        if (!m_done)
            co_await Awaiter{this};
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<T>) {
            // A copy per waiter: co_return of an lvalue moves from it, which would leave later waiters nothing.
            T value = *m_value;
            co_return value;
        }
    }

private:
    SharedJob() = default;

    struct Awaiter {
        SharedJob* job;
        bool await_ready() const noexcept { return job->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) { job->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> drive(std::shared_ptr<SharedJob> job, QCoro::Task<T> task)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                job->m_value.emplace();
            } else {
                job->m_value.emplace(co_await std::move(task));
            }
        } catch (...) {
            job->m_error = std::current_exception();
        }
        // Set before the waiters resume, so a wait() made by one of them returns at once instead
        // of joining a queue already taken.
        job->m_done = true;
        for (auto waiter : std::exchange(job->m_waiters, {}))
            waiter.resume();
    }

    std::optional<Value> m_value;
    std::exception_ptr m_error;
    bool m_done = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};
