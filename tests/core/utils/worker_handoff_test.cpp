/*
 * Follows one value from the worker that makes it to the owner on the test's thread, which either
 * takes it or gives it up. ready() reports that the job is done, take() hands the value out once,
 * and abandon() sends an untaken one to the discard function on a worker. Giving up is tried both
 * before and after the value is made.
 */
#include "core/utils/worker_handoff.h"

#include "support/run_task.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A value that records where it was let go of.
struct Made {
    int number = 0;
};

struct Discards {
    std::atomic<int> count{0};
    std::atomic<bool> onUiThread{false};
};

} // namespace

// The maker waits for the test's release, so the owner's choice meets a job still running, or one already done.
TEST(WorkerHandoffTest, AValueGivenUpIsDiscardedOnAWorkerAndNeverTaken)
{
    enum class Owner { Takes, GivesUpWhileMade, GivesUpWhenMade };
    for (const Owner owner : {Owner::Takes, Owner::GivesUpWhileMade, Owner::GivesUpWhenMade}) {
        SCOPED_TRACE(static_cast<int>(owner));
        QSemaphore release;
        QThread* const ui = QThread::currentThread();
        auto discards = std::make_shared<Discards>();
        // Starts as true, so the check below passes only if the maker ran, and ran on another
        // thread.
        std::atomic<bool> madeOnUiThread{true};
        auto job = WorkerHandoff<Made>::start(
            [&release, &madeOnUiThread, ui] {
                madeOnUiThread = QThread::currentThread() == ui;
                release.acquire();
                return Made{7};
            },
            [discards, ui](Made) {
                // Stored before the count goes up, so once the test sees a count of 1 this flag is
                // settled.
                discards->onUiThread = QThread::currentThread() == ui;
                ++discards->count;
            });
        QFuture<void> ready = job->ready();
        // Certain to come too early, as the maker can't get past acquire() before the release
        // below.
        EXPECT_FALSE(job->take()) << "nothing before it is made";
        if (owner == Owner::GivesUpWhileMade)
            job->abandon();
        release.release();
        // The maker holds references to locals of this loop, so it has to be done before they go.
        ready.waitForFinished();
        if (owner == Owner::GivesUpWhenMade)
            job->abandon();
        EXPECT_FALSE(madeOnUiThread);
        if (owner == Owner::Takes) {
            const std::optional<Made> value = job->take();
            ASSERT_TRUE(value);
            EXPECT_EQ(value->number, 7);
            EXPECT_FALSE(job->take()) << "taken once";
            job->abandon();
            EXPECT_EQ(discards->count, 0);
        } else {
            EXPECT_FALSE(job->take());
            // The discard runs on another thread in its own time, so its effect is waited for.
            ASSERT_TRUE(waitUntil([&] { return discards->count == 1; }, 5000));
            EXPECT_FALSE(discards->onUiThread);
        }
    }
}
