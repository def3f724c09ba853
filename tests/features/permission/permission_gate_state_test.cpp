/*
 * Tests the state that decides whether a gated child is shown, using checks with scripted answers
 * and a clock the test moves. start() runs the refresh first and the check after it; a later raise
 * of PermissionVersion runs the check again without a refresh. Evaluations are numbered by
 * generation(), and only the latest may change allowed(). SetUp has already refreshed once, so
 * refreshes starts at 1 and a gate started at the same clock time skips its own fetch.
 */
#include "features/permission/permission_gate_state.h"

#include "features/login/self_records_source.h"
#include "features/permission/check_permission.h"
#include "features/permission/permission_version.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace {

// A check whose answers the test scripts: each call waits delayMs on the clock, then answers (or fails).
struct ScriptedCheck {
    struct Answer {
        qint64 delayMs;
        int value; // 0 no, 1 yes, -1 error
    };
    // Taken from the front in call order; a test must supply one for each call, as front() on an
    // empty deque is undefined.
    std::deque<Answer> answers;
    int calls = 0;

    PermissionGateState::Check make()
    {
        return [this]() -> QCoro::Task<bool> { return run(this); };
    }
    // Static with an explicit pointer, so the coroutine keeps its own copy of it and does not
    // depend on the lambda that started it.
    static QCoro::Task<bool> run(ScriptedCheck* self)
    {
        ++self->calls;
        const Answer answer = self->answers.front();
        // Taken before the sleep, so overlapping calls keep their own answers even when they
        // finish in another order.
        self->answers.pop_front();
        co_await Clock::instance().sleep(answer.delayMs);
        if (answer.value < 0)
            throw std::runtime_error("store failed");
        co_return answer.value == 1;
    }
};

struct GateTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    ScriptedCheck check;
    int refreshes = 0;
    qint64 refreshDelayMs = 0;

    void SetUp() override
    {
        account.setAccount("me");
        CheckPermission::resetRefreshState();
        // A fresh refresh, so that gates skip theirs unless a test moves the clock on.
        ASSERT_TRUE(runVoidTask(refresh()));
    }
    SelfRecordsSource::Fetch fetch = [this](QString) -> QCoro::Task<> {
        ++refreshes;
        if (refreshDelayMs > 0)
            co_await clock.sleep(refreshDelayMs);
    };
    PermissionGateState::Refresh refresh = [this] {
        return CheckPermission::refreshSelfPerm(CheckPermission::kDefaultRefreshIntervalMs, fetch);
    };

    // Moving the clock ends the sleeps that are due, and the event pass lets their coroutines go
    // on; advance(0) does this for zero delays.
    void advance(qint64 ms)
    {
        clock.advance(ms);
        QCoreApplication::processEvents();
    }
};

TEST_F(GateTest, ShowsOnlyAfterTheRefreshAndTheCheck)
{
    // Makes the gate's own refresh due, so the count goes from 1 to 2.
    clock.advance(CheckPermission::kDefaultRefreshIntervalMs);
    refreshDelayMs = 100;
    // The refresh raises the version, so the gate also re-evaluates; the later evaluation's answer is shown.
    check.answers = {{50, 1}, {50, 1}};
    PermissionGateState gate;
    gate.setRefresh(refresh);
    gate.setCheck(check.make());
    gate.start();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(check.calls, 0);
    advance(100);
    // One check follows the refresh in start() and the other comes from the raised version; both
    // answer 50 ms later.
    EXPECT_EQ(check.calls, 2);
    EXPECT_FALSE(gate.allowed());
    advance(50);
    EXPECT_TRUE(gate.allowed());
}

TEST_F(GateTest, ANoKeepsTheChildAway)
{
    check.answers = {{0, 0}};
    PermissionGateState gate;
    gate.setRefresh(refresh);
    gate.setCheck(check.make());
    gate.start();
    advance(0);
    EXPECT_FALSE(gate.allowed());
}

TEST_F(GateTest, OnlyTheLatestEvaluationApplies)
{
    // The first evaluation's answer comes back last and is dropped; the re-evaluation's answer stands.
    check.answers = {{500, 0}, {10, 1}};
    PermissionGateState gate;
    gate.setRefresh(refresh);
    gate.setCheck(check.make());
    gate.start();
    advance(0);
    PermissionVersion::instance().raise();
    EXPECT_EQ(gate.generation(), 2);
    // The second answer, yes, arrives at 10 ms. The first, no, is due at 500 and comes up in the
    // next advance, where its older generation keeps it out.
    advance(10);
    EXPECT_TRUE(gate.allowed());
    advance(500);
    EXPECT_TRUE(gate.allowed());
    EXPECT_EQ(check.calls, 2);
    // A re-evaluation does not refresh.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(GateTest, AnErrorKeepsThePreviousAnswer)
{
    check.answers = {{0, 1}, {0, -1}};
    PermissionGateState gate;
    gate.setRefresh(refresh);
    gate.setCheck(check.make());
    gate.start();
    advance(0);
    ASSERT_TRUE(gate.allowed());
    PermissionVersion::instance().raise();
    // The second check throws, and the earlier yes stands.
    advance(0);
    EXPECT_TRUE(gate.allowed());
}

TEST_F(GateTest, AGateGoneWhileCheckingIsLeftAlone)
{
    check.answers = {{100, 1}};
    auto gate = std::make_unique<PermissionGateState>();
    gate->setRefresh(refresh);
    gate->setCheck(check.make());
    gate->start();
    advance(0);
    EXPECT_EQ(check.calls, 1);
    // Destroyed while its check still has 100 ms to wait; neither the late answer nor the raise
    // below may reach it.
    gate.reset();
    advance(100);
    PermissionVersion::instance().raise();
    EXPECT_EQ(check.calls, 1);
}

// An unknown name gives an empty check, which tests as false. Case counts, and a teamTodo rule
// carries its action after the colon.
TEST(GateRules, NamesPickTheirChecks)
{
    for (const char* rule : {"changeABO", "readBook", "changeServer", "teamTodo:TTDAddTeam"})
        EXPECT_TRUE(PermissionGateState::checkForRule(rule)) << rule;
    EXPECT_FALSE(PermissionGateState::checkForRule("readbook"));
}

} // namespace
