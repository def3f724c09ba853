#pragma once

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A value made on a thread of its own for a UI-thread owner that may stop wanting it meanwhile (a player disposed
// while libmpv makes its core). A value given up never reaches the UI thread: one still being made is discarded
// on its thread once made, one already made on a fresh thread. The thread ends with the job, so no pool keeps
// threads behind.
template <typename T>
class WorkerHandoff {
public:
    // `make` must not throw (carry a failure in T); `discard` runs on a worker thread.
    static std::shared_ptr<WorkerHandoff> start(std::function<T()> make, std::function<void(T)> discard)
    {
        std::shared_ptr<WorkerHandoff> self(new WorkerHandoff(std::move(discard)));
        QPromise<void> promise;
        self->m_ready = promise.future();
        promise.start();
        std::thread([self, make = std::move(make), promise = std::move(promise)]() mutable {
            T value = make();
            std::unique_lock<std::mutex> hold(self->m_lock);
            if (self->m_abandoned) {
                hold.unlock();
                self->m_discard(std::move(value));
            } else {
                self->m_value.emplace(std::move(value));
            }
            promise.finish();
        }).detach();
        return self;
    }

    // Finishes once the value is made (or discarded).
    QFuture<void> ready() const { return m_ready; }

    // The made value, once; none when it was given up or is not made yet.
    std::optional<T> take()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_abandoned || !m_value)
            return std::nullopt;
        std::optional<T> value = std::move(m_value);
        m_value.reset();
        m_abandoned = true;
        return value;
    }

    // Gives the value up: it is discarded on a worker, whether made already or not. Harmless after take().
    void abandon()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_abandoned)
            return;
        m_abandoned = true;
        if (!m_value)
            return;
        std::optional<T> value = std::move(m_value);
        m_value.reset();
        hold.unlock();
        std::thread([discard = m_discard, value = std::move(*value)]() mutable { discard(std::move(value)); }).detach();
    }

private:
    explicit WorkerHandoff(std::function<void(T)> discard)
        : m_discard(std::move(discard))
    {
    }

    std::function<void(T)> m_discard;
    QFuture<void> m_ready;
    std::mutex m_lock;
    bool m_abandoned = false;
    std::optional<T> m_value;
};
