/*
 * Pins down how timers and sleeps behave on a clock that the test moves by hand, then on the real
 * one. Constructing a FakeClock makes Clock::instance() lead to it, so timers set and sleeps
 * awaited through the instance obey the test's advance() calls too.
 */
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QObject>

#include <gtest/gtest.h>

TEST(FakeClockTest, FiresDueTimersInDueOrderWithTiesInSchedulingOrder)
{
    FakeClock clock(1000);
    QStringList fired;
    // c is scheduled first yet due last, at 1030, while a and b tie at 1010. Since the callbacks
    // read nowMs(), the clock has to stop at each due time on its way instead of jumping to 1030.
    Clock::instance().singleShot(30, nullptr, [&] { fired << QStringLiteral("c@%1").arg(clock.nowMs()); });
    Clock::instance().singleShot(10, nullptr, [&] { fired << QStringLiteral("a@%1").arg(clock.nowMs()); });
    Clock::instance().singleShot(10, nullptr, [&] { fired << QStringLiteral("b@%1").arg(clock.nowMs()); });
    Clock::instance().singleShot(31, nullptr, [&] { fired << QStringLiteral("late"); });

    clock.advance(30);

    EXPECT_EQ(fired, (QStringList{"a@1010", "b@1010", "c@1030"}));
    EXPECT_EQ(clock.nowMs(), 1030);
    EXPECT_EQ(clock.pendingTimers(), 1);
}

TEST(FakeClockTest, PeriodicTimerFiresEachPeriodUntilCancelled)
{
    FakeClock clock(0);
    QList<qint64> at;
    TimerHandle handle = clock.periodic(20, nullptr, [&] { at << clock.nowMs(); });
    clock.advance(65);
    EXPECT_EQ(at, (QList<qint64>{20, 40, 60}));
    handle.cancel();
    EXPECT_FALSE(handle.isActive());
    // Time goes from 65 to 165, past the 80 where the next firing was due, so an unchanged count
    // of 3 shows that the cancel worked.
    clock.advance(100);
    EXPECT_EQ(at.size(), 3);
}

TEST(FakeClockTest, TimerWithDeadContextNeverFires)
{
    FakeClock clock;
    bool fired = false;
    auto* context = new QObject;
    clock.singleShot(5, context, [&] { fired = true; });
    delete context;
    clock.advance(10);
    EXPECT_FALSE(fired);
}

TEST(FakeClockTest, TimerScheduledByAFiringTimerFiresInTheSameAdvanceWhenDue)
{
    FakeClock clock(0);
    QList<qint64> at;
    clock.singleShot(10, nullptr, [&] {
        at << clock.nowMs();
        clock.singleShot(5, nullptr, [&] { at << clock.nowMs(); });
    });
    clock.advance(20);
    EXPECT_EQ(at, (QList<qint64>{10, 15}));
}

TEST(FakeClockTest, SleepResumesOnlyWhenTimeReachesItsEnd)
{
    FakeClock clock(0);
    bool woke = false;
    // The flag comes in as a parameter, not a capture: the lambda object dies with this statement,
    // while the suspended coroutine keeps its own copy of the pointer.
    auto sleeper = [](bool* flag) -> QCoro::Task<> {
        co_await Clock::instance().sleep(100);
        *flag = true;
    }(&woke);
    clock.advance(99);
    EXPECT_FALSE(woke);
    clock.advance(1);
    EXPECT_TRUE(woke);
    EXPECT_TRUE(sleeper.isReady());
}

TEST(SystemClockTest, SingleShotFiresOnTheEventLoopAndCancelStopsIt)
{
    SystemClock clock;
    bool fired = false;
    bool cancelledFired = false;
    clock.singleShot(1, nullptr, [&] { fired = true; });
    clock.singleShot(1, nullptr, [&] { cancelledFired = true; }).cancel();
    EXPECT_TRUE(runVoidTask(clock.sleep(5)));
    EXPECT_TRUE(fired);
    EXPECT_FALSE(cancelledFired);
}
