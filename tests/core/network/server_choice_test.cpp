#include "core/config/app_config.h"
#include "core/network/geo_provider.h"
#include "core/network/geo_server_selector.h"
#include "core/storage/app_prefs.h"
#include "image_fixtures.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both services on the stand-in's static port, plain HTTP; the two known hosts are names of the test's own.
class ServerChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("MARLOWFEN_CHINA_HOST", "cn.choice.test");
        qputenv("MARLOWFEN_OVERSEAS_HOST", "os.choice.test");
        qputenv("MARLOWFEN_GEO_SERVICE_1", service1().toUtf8());
        qputenv("MARLOWFEN_GEO_SERVICE_2", service2().toUtf8());
        AppPrefs::setStoreFolder(m_dir.path());
        ASSERT_TRUE(runVoidTask(AppPrefs::init()));
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so names left set would send later tests
        // to a server that no longer exists.
        for (const char* name :
             {"MARLOWFEN_CHINA_HOST", "MARLOWFEN_OVERSEAS_HOST", "MARLOWFEN_GEO_SERVICE_1", "MARLOWFEN_GEO_SERVICE_2"})
            qunsetenv(name);
    }

    QString service1() const { return server.filesUrl(QStringLiteral("/json")); }
    QString service2() const { return server.filesUrl(QStringLiteral("/json/")); }
    void answer(const QString& path, StandinReply reply)
    {
        // The reply is captured by value, so repeated requests get the same one. Registering a
        // path again replaces its reply, which the table loop relies on.
        server.on(path, [reply](const StandinRequest&) { return reply; });
    }

    QTemporaryDir m_dir;
    FakePlugins plugins;
    StandinServer server;
};

} // namespace

TEST_F(ServerChoiceTest, TheFirstServiceThatAnswersAnObjectDecides)
{
    struct Case {
        const char* name;
        StandinReply first;
        StandinReply second;
        const char* host;
        int fromService; // 1, 2, or 0 for the fallback
    };
    // CN, TW, HK and MO lead to the cn host, in upper case only: "cn" gives the os host. An object
    // without a code still decides, for the os host. A code that is not a text, a list, broken
    // JSON or an error status passes the question to the second service, even if the 503 body
    // names a country.
    const std::vector<Case> cases = {
        {"China", StandinReply::json(R"({"countryCode":"CN"})"), StandinReply::json("{}"), "cn.choice.test", 1},
        {"Taiwan", StandinReply::json(R"({"countryCode":"TW","x":1})"), StandinReply::json("{}"), "cn.choice.test", 1},
        {"lower case", StandinReply::json(R"({"countryCode":"cn"})"), StandinReply::json("{}"), "os.choice.test", 1},
        {"no code", StandinReply::json(R"({"ip":"1.2.3.4"})"), StandinReply::json("{}"), "os.choice.test", 1},
        {"code not a text", StandinReply::json(R"({"countryCode":86})"), StandinReply::json(R"({"countryCode":"HK"})"),
         "cn.choice.test", 2},
        {"a list", StandinReply::json("[1,2]"), StandinReply::json(R"({"countryCode":"MO"})"), "cn.choice.test", 2},
        {"not JSON", StandinReply::text("<html>"), StandinReply::json(R"({"countryCode":"DE"})"), "os.choice.test", 2},
        {"status 503", StandinReply::withStatus(503, R"({"countryCode":"CN"})"),
         StandinReply::json(R"({"countryCode":"US"})"), "os.choice.test", 2},
        {"both fail", StandinReply::drop(), StandinReply::withStatus(500), "cn.choice.test", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("/json", c.first);
        answer("/json/", c.second);
        const GeoResult result = runTask(GeoProvider::selectHost()).value();
        EXPECT_EQ(result.host, QString(c.host));
        EXPECT_EQ(result.fromService, c.fromService != 0);
        // The source is the URL of the deciding service, or the word "fallback" when neither
        // decided.
        EXPECT_EQ(result.source, c.fromService == 1 ? service1() : c.fromService == 2 ? service2() : "fallback");
    }
}

TEST_F(ServerChoiceTest, AServiceThatDoesNotAnswerWithinThreeSecondsIsPassedOver)
{
    FakeClock clock;
    answer("/json", StandinReply::stall());
    answer("/json/", StandinReply::json(R"({"countryCode":"CN"})"));
    std::optional<GeoResult> result;
    // Taken before the start, so that only timers set by this choice are counted below.
    const quint64 before = clock.timersScheduled();
    [](std::optional<GeoResult>& out) -> QCoro::Task<> { out = co_await GeoProvider::selectHost(); }(result);
    ASSERT_TRUE(server.waitForRequests(1));
    // The answer's limit starts once the client has heard that its request went out (it sets its timer anew then);
    // under load that news can come after the server already holds the request.
    ASSERT_TRUE(waitUntil([&] { return clock.timersScheduled() >= before + 2; }));
    clock.advance(2'999);
    EXPECT_FALSE(result.has_value());
    // At 2,999 ms nothing is decided; the 3,000th gives up on the first service, and only then
    // does the second receive its request.
    clock.advance(1);
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->source, service2());
    server.closeConnections();
}

TEST_F(ServerChoiceTest, AStoredUnknownHostIsReplacedOnlyByAServicesChoice)
{
    // The choice stores nothing itself; keeping it stores only a service's answer.
    const auto chooseAndKeep = [] {
        const GeoResult choice = runTask(GeoServerSelector::currentOrGeo()).value();
        EXPECT_TRUE(runVoidTask(GeoServerSelector::keep(choice)));
        return choice.host;
    };
    // This host is neither of the two known ones, so it does not settle the choice and the
    // services are still asked.
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost("old.host.test")));
    answer("/json", StandinReply::withStatus(500));
    answer("/json/", StandinReply::drop());
    // Both services fail, so the fallback host is returned, but keep leaves the stored host alone
    // because no service chose it.
    EXPECT_EQ(chooseAndKeep(), "cn.choice.test");
    EXPECT_EQ(AppPrefs::serverHost(), std::optional<QString>("old.host.test"));

    answer("/json", StandinReply::json(R"({})"));
    // Choosing alone changes nothing in the store, even when a service has answered; the same
    // choice is stored only once it goes through keep.
    EXPECT_EQ(runTask(GeoServerSelector::currentOrGeo())->host, "os.choice.test");
    EXPECT_EQ(AppPrefs::serverHost(), std::optional<QString>("old.host.test"));
    EXPECT_EQ(chooseAndKeep(), "os.choice.test");
    EXPECT_EQ(AppPrefs::serverHost(), std::optional<QString>("os.choice.test"));
    EXPECT_EQ(AppPrefs::country(), QString("Overseas"));

    // Earlier requests are cleared so that the empty list proves the point: a stored known host is
    // returned without asking a service.
    server.clearRequests();
    EXPECT_EQ(chooseAndKeep(), "os.choice.test");
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(GeoServerSelector::isChinaHost("cn.choice.test"));
    EXPECT_FALSE(GeoServerSelector::isChinaHost("os.choice.test"));
}
