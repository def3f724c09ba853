/*
 * Checks that awaitWithin() gives a task's result when it ends before the limit, an empty or false
 * one when it doesn't, and passes on an error thrown in time. The fake clock lets the limit of
 * 3000 be tested to the millisecond.
 */
#include "core/utils/time_limit.h"

#include "core/utils/async.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QCoro::Task<std::optional<QString>> valueAfter(qint64 ms, QString v)
{
    // With 0 the coroutine doesn't suspend, so it has finished before awaitWithin() sees it.
    if (ms > 0)
        co_await Clock::instance().sleep(ms);
    co_return v;
}

QCoro::Task<> failAfter(qint64 ms)
{
    if (ms > 0)
        co_await Clock::instance().sleep(ms);
    throw std::runtime_error("broken");
}

} // namespace

TEST(AwaitWithinTest, GivesTheValueOfATaskThatEndsInTime)
{
    FakeClock clock;
    const auto immediate = runTask(awaitWithin(valueAfter(0, "now"), 3000));
    ASSERT_TRUE(immediate && *immediate);
    EXPECT_EQ(**immediate, std::optional<QString>("now"));

    // From the outside in: whether the coroutine has stored a result, whether the task ended in
    // time, and whether the task itself gave a text.
    std::optional<std::optional<std::optional<QString>>> later;
    spawn([](auto* out) -> QCoro::Task<> { *out = co_await awaitWithin(valueAfter(2999, "late"), 3000); }(&later),
          "[Test]");
    clock.advance(2999);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(**later, std::optional<QString>("late"));
}

TEST(AwaitWithinTest, GivesNothingWhenTimeRunsOutAndPassesEarlyErrorsOn)
{
    FakeClock clock;
    std::optional<bool> inTime;
    spawn([](auto* out) -> QCoro::Task<> { *out = co_await awaitWithin(Clock::instance().sleep(5000), 3000); }(&inTime),
          "[Test]");
    clock.advance(2999);
    EXPECT_FALSE(inTime.has_value());
    clock.advance(1);
    EXPECT_EQ(inTime, false);
    clock.advance(5000); // the late end of the abandoned task goes nowhere

    EXPECT_THROW(runTask(awaitWithin(failAfter(0), 3000)), std::runtime_error);
}
