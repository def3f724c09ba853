/*
 * Checks that one job started from a single task hands its result to two waiters from before its
 * end and to one that comes after it.
 */
#include "core/utils/shared_job.h"

#include "core/utils/clock.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

QCoro::Task<QString> later(QString text)
{
    co_await Clock::instance().sleep(10);
    co_return text;
}

} // namespace

TEST(SharedJobTest, EveryWaiterGetsTheWholeValue)
{
    FakeClock clock;
    auto job = SharedJob<QString>::start(later(QStringLiteral("shared")));
    QCoro::Task<QString> first = job->wait();
    QCoro::Task<QString> second = job->wait();
    // Both waits are created before this step, which ends the sleep of 10 in later().
    clock.advance(10);
    EXPECT_EQ(runTask(std::move(first)), QStringLiteral("shared"));
    EXPECT_EQ(runTask(std::move(second)), QStringLiteral("shared"));
    EXPECT_EQ(runTask(job->wait()), QStringLiteral("shared")) << "and so does one that comes after the end";
}
