/*
 * Checks a probe that judges the network by a DNS look-up, and the monitor that turns its answers
 * into an online flag, a change signal and a log line. A fake resolver, registered as a plugin,
 * answers at once or holds a look-up until the test replies. A fake clock drives the three-second
 * limit, the five-second pause between probes and the twenty-second repeat, and the list of hosts
 * asked shows how many probes were made.
 */
#include "console_capture.h"
#include "core/network/network_monitor.h"
#include "core/network/network_probe_io.h"
#include "core/platform/plugin_registry.h"
#include "fake_resolver.h"
#include "core/storage/app_prefs.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class NetworkMonitorTest : public ::testing::Test {
protected:
    // The store folder is set before init, so the preferences live in the temporary directory and
    // not in the user's own.
    void SetUp() override
    {
        qputenv("MARLOWFEN_CHINA_HOST", "cn.monitor.test");
        AppPrefs::setStoreFolder(m_dir.path());
        ASSERT_TRUE(runVoidTask(AppPrefs::init()));
        PluginRegistry::set<HostResolver>(resolver);
    }
    void TearDown() override
    {
        PluginRegistry::remove<HostResolver>();
        qunsetenv("MARLOWFEN_CHINA_HOST");
    }

    QTemporaryDir m_dir;
    FakePlugins plugins;
    FakeClock clock{1'000'000};
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    // Members are built in this order and destroyed in reverse, so the monitor is created under
    // the fake clock and plugins and is gone before them.
    std::unique_ptr<NetworkMonitor> monitor = NetworkMonitor::createDetached();
};

} // namespace

TEST(ProbeNetworkTest, AnswersFromTheLookUpWithinThreeSeconds)
{
    FakeClock clock;
    auto resolver = std::make_shared<FakeResolver>();
    PluginRegistry::set<HostResolver>(resolver);

    // An empty host counts as reachable without a look-up, so nothing is asked.
    EXPECT_EQ(runTask(probeNetwork(QString())), std::optional<bool>(true));
    EXPECT_TRUE(resolver->asked.isEmpty());

    resolver->immediate = FakeResolver::someAddress();
    EXPECT_EQ(runTask(probeNetwork("server.example")), std::optional<bool>(true));
    resolver->immediate = QList<QHostAddress>{};
    EXPECT_EQ(runTask(probeNetwork("server.example")), std::optional<bool>(false));
    resolver->immediate = QList<QHostAddress>{QHostAddress()}; // an address without bytes does not count
    EXPECT_EQ(runTask(probeNetwork("server.example")), std::optional<bool>(false));

    resolver->immediate.reset();
    std::optional<bool> result;
    // Started without waiting, because the test itself has to move the clock while the look-up
    // hangs.
    [](std::optional<bool>& out) -> QCoro::Task<> { out = co_await probeNetwork("slow.example"); }(result);
    clock.advance(2999);
    EXPECT_FALSE(result.has_value());
    // The probe is still open at 2999 ms. At 3000 ms it ends as false, and the look-up left behind
    // is aborted once.
    clock.advance(1);
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(resolver->aborted.size(), 1);
    PluginRegistry::remove<HostResolver>();
}

// No fake is registered here, so the probe falls back to the resolver it uses by itself; a literal
// address needs no DNS server.
TEST(ProbeNetworkTest, TheSystemResolverFindsALiteralAddress)
{
    EXPECT_EQ(runTask(probeNetwork("127.0.0.1")), std::optional<bool>(true));
}

TEST_F(NetworkMonitorTest, GoesOfflineAndBackNotifyingOncePerChange)
{
    ConsoleCapture console;
    QSignalSpy changes(monitor.get(), &NetworkMonitor::onlineChanged);
    EXPECT_TRUE(monitor->online());

    resolver->immediate = QList<QHostAddress>{};
    // Forced, because the clock stands still and the five-second pause would otherwise skip the
    // second and third probes. The answers false, false, true give two changes: the repeated false
    // neither signals nor logs.
    EXPECT_EQ(runTask(monitor->refresh(true)), std::optional<bool>(false));
    EXPECT_EQ(runTask(monitor->refresh(true)), std::optional<bool>(false));
    resolver->immediate = FakeResolver::someAddress();
    EXPECT_EQ(runTask(monitor->refresh(true)), std::optional<bool>(true));

    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(changes.at(1).at(0).toBool());
    EXPECT_EQ(console.startingWith("[Network] online=").size(), 2);
    EXPECT_EQ(console.startingWith("[Network] online="), (QStringList{"[Network] online=false host=cn.monitor.test",
                                                                      "[Network] online=true host=cn.monitor.test"}));
    EXPECT_EQ(resolver->asked.first(), QString("cn.monitor.test"));
}

TEST_F(NetworkMonitorTest, ARefreshWithinFiveSecondsOfTheLastProbeIsSkippedUnlessForced)
{
    resolver->immediate = FakeResolver::someAddress();
    runTask(monitor->refresh());
    EXPECT_EQ(resolver->asked.size(), 1);
    // One millisecond short of the pause, a plain refresh is dropped while a forced one goes
    // through. A full 5000 ms after that, a plain refresh probes again.
    clock.advance(4999);
    runTask(monitor->refresh());
    EXPECT_EQ(resolver->asked.size(), 1);
    runTask(monitor->refresh(true));
    EXPECT_EQ(resolver->asked.size(), 2);
    clock.advance(5000);
    runTask(monitor->refresh());
    EXPECT_EQ(resolver->asked.size(), 3);
}

TEST_F(NetworkMonitorTest, StartProbesNowAndEveryTwentySecondsOnceOnly)
{
    resolver->immediate = FakeResolver::someAddress();
    monitor->start();
    // The second start adds neither a probe nor a timer: the counts below stay at one probe now
    // and one per twenty seconds.
    monitor->start();
    QCoreApplication::processEvents();
    EXPECT_EQ(resolver->asked.size(), 1);
    clock.advance(19'999);
    EXPECT_EQ(resolver->asked.size(), 1);
    clock.advance(1);
    EXPECT_EQ(resolver->asked.size(), 2);
    // Two more periods pass, so the count goes from 2 to 4.
    clock.advance(40'000);
    EXPECT_EQ(resolver->asked.size(), 4);

    monitor->dispose();
    // Three periods would bring three more probes if dispose had left the timer running.
    clock.advance(60'000);
    EXPECT_EQ(resolver->asked.size(), 4);
}

TEST_F(NetworkMonitorTest, AResumeProbesAtOnceHoweverRecentTheLastProbe)
{
    resolver->immediate = FakeResolver::someAddress();
    runTask(monitor->refresh());
    // Leaving the foreground does not probe; only the return to the active state does, though the
    // clock has not moved since the last probe.
    monitor->didChangeAppLifecycleState(Qt::ApplicationInactive);
    monitor->didChangeAppLifecycleState(Qt::ApplicationHidden);
    EXPECT_EQ(resolver->asked.size(), 1);
    monitor->didChangeAppLifecycleState(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_EQ(resolver->asked.size(), 2);
}

TEST_F(NetworkMonitorTest, ALookUpThatHangsCountsAsOfflineAfterThreeSecondsAndTheLastProbeToEndStands)
{
    QSignalSpy changes(monitor.get(), &NetworkMonitor::onlineChanged);
    std::optional<bool> first;
    [](NetworkMonitor* m, std::optional<bool>& out) -> QCoro::Task<> { out = co_await m->refresh(true); }(monitor.get(),
                                                                                                          first);
    std::optional<bool> second;
    [](NetworkMonitor* m, std::optional<bool>& out) -> QCoro::Task<> { out = co_await m->refresh(true); }(monitor.get(),
                                                                                                          second);
    // Two waiting look-ups show that a forced refresh does not join the one already under way.
    ASSERT_EQ(resolver->pending.size(), 2u);
    resolver->answerOldest({}); // the first probe: no address
    EXPECT_EQ(first, std::optional<bool>(false));
    clock.advance(3000); // the second one times out
    EXPECT_EQ(second, std::optional<bool>(false));
    // The first probe's false turns the monitor offline; the second one's false, by timeout,
    // confirms that and signals nothing.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(monitor->online());
}
