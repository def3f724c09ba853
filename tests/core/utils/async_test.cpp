/*
 * Exercises coroutines that are started and left to run, and the guard that ends them once their
 * owner is gone or their step is no longer wanted. They sleep on a fake clock, so a test can
 * change the situation between spawn and advance. Errors that escape a spawned coroutine go to one
 * process-wide sink, which is recorded here.
 */
#include "core/utils/async.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The sink refers to this object, so the destructor removes it before lines is destroyed.
struct SinkCapture {
    QStringList lines;
    SinkCapture()
    {
        setEscapedErrorSink([this](const QString& tag, const QString& message) { lines << tag + ' ' + message; });
    }
    ~SinkCapture() { setEscapedErrorSink(nullptr); }
};

QCoro::Task<> failAfter(qint64 ms)
{
    co_await Clock::instance().sleep(ms);
    throw std::runtime_error("disk full");
}

QCoro::Task<int> valueAfter(qint64 ms, int value)
{
    co_await Clock::instance().sleep(ms);
    co_return value;
}

} // namespace

TEST(SpawnTest, AnEscapedErrorIsReportedWithItsTag)
{
    // The clock has to exist before spawn, since failAfter asks for Clock::instance() as soon as
    // it starts.
    FakeClock clock;
    SinkCapture sink;
    spawn(failAfter(10), QStringLiteral("[Test] save"));
    EXPECT_TRUE(sink.lines.isEmpty());
    clock.advance(10);
    EXPECT_EQ(sink.lines, QStringList{"[Test] save disk full"});
}

TEST(GuardedTest, StopsTheCoroutineWhenTheOwnerDiedDuringTheAwait)
{
    FakeClock clock;
    SinkCapture sink;
    auto* owner = new QObject;
    int reached = 0;
    // The pointers are passed as parameters because those are copied into the coroutine frame.
    // Captures would stay in the lambda object, which is gone by the time the coroutine resumes.
    spawn(
        [](QObject* o, int* r) -> QCoro::Task<> {
            const int v = co_await guarded(o, valueAfter(10, 7));
            *r = v;
        }(owner, &reached),
        QStringLiteral("[Test] guarded"));
    // The owner dies while the coroutine is asleep, so the guard notices it on waking and the
    // value 7 is not stored.
    delete owner;
    clock.advance(10);
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(sink.lines.isEmpty()) << "a gone owner is not an error";
}

TEST(GuardedTest, PassesTheValueWhileTheOwnerLives)
{
    FakeClock clock;
    QObject owner;
    int reached = 0;
    spawn([](QObject* o, int* r) -> QCoro::Task<> { *r = co_await guarded(o, valueAfter(10, 7)); }(&owner, &reached),
          QStringLiteral("[Test] guarded"));
    clock.advance(10);
    EXPECT_EQ(reached, 7);
}

// An error that arrives after the owner died (or the step stopped being wanted) must not reach the caller's catch
// block: that block may touch the owner.
TEST(GuardedTest, AnErrorAfterTheOwnerIsGoneStopsTheCoroutineToo)
{
    struct Case {
        const char* name;
        bool deleteOwner;
        bool wanted;
        bool errorReachesCatch;
    };
    for (const Case c : {Case{"owner deleted", true, true, false}, Case{"no longer wanted", false, false, false},
                         Case{"owner alive and wanted", false, true, true}}) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        SinkCapture sink;
        auto* owner = new QObject;
        bool wanted = true;
        int caught = 0;
        spawn(
            [](QObject* o, bool* w, int* caughtCount) -> QCoro::Task<> {
                try {
                    co_await guarded(o, failAfter(10), [w] { return *w; });
                } catch (const OwnerGone&) {
                    // Passed on before the general handler, so that just the real error is counted
                    // and the coroutine does not continue without its owner.
                    throw;
                } catch (const std::exception&) {
                    ++*caughtCount;
                }
            }(owner, &wanted, &caught),
            QStringLiteral("[Test] guarded"));
        // Set after the spawn and before the clock moves, so the change falls within the await.
        wanted = c.wanted;
        if (c.deleteOwner)
            delete owner;
        clock.advance(10);
        EXPECT_EQ(caught, c.errorReachesCatch ? 1 : 0);
        // In the first two cases OwnerGone leaves the coroutine without being reported; in the
        // third the error was already caught inside.
        EXPECT_TRUE(sink.lines.isEmpty());
        if (!c.deleteOwner)
            delete owner;
    }
}

TEST(GuardedTest, AStepNoLongerWantedStopsAfterASuccessfulAwait)
{
    FakeClock clock;
    QObject owner;
    bool wanted = true;
    int reached = 0;
    spawn(
        [](QObject* o, bool* w, int* r) -> QCoro::Task<> {
            *r = co_await guarded(o, valueAfter(10, 7), [w] { return *w; });
        }(&owner, &wanted, &reached),
        QStringLiteral("[Test] guarded"));
    // The step was wanted when it started, so reached stays 0 only if the condition is asked again
    // after the await.
    wanted = false;
    clock.advance(10);
    EXPECT_EQ(reached, 0);
}
