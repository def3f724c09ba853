#include "features/login/login_controller.h"

#include "core/storage/app_prefs.h"
#include "core/utils/tv_json.h"
#include "features/login/login_api.h"
#include "features/login/self_records_source.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Status = LoginController::Status;

struct LoginTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    StandinServer server;
    QStringList fetched;
    // The unreachable co_return makes this lambda a coroutine, so the failure arrives through the
    // awaited task.
    LoginController login{[this](QString username) -> QCoro::Task<> {
        fetched << username;
        throw std::runtime_error("profile service down");
        co_return;
    }};

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    }

    void answer(const StandinReply& reply)
    {
        server.onServlet("user", [reply](const StandinRequest&) { return reply; });
    }
    bool run(const QString& mobile = "5550100", const QString& password = "pw 1", const QString& zone = "86")
    {
        return runTask(login.login(mobile, password, server.host(), zone)).value();
    }
};

struct Outcome {
    const char* name;
    StandinReply reply;
    bool loggedIn;
    Status status;
    QString message; // null: none
    bool accountNotFound;
    bool locked;
};

TEST_F(LoginTest, OutcomesOfTheAccountCheck)
{
    // Only the inner fields, without braces, so rows can put a result or a lock in front of them.
    const QByteArray record = R"("username":"alice","nickname":"Al","avatar":"a.jpg","roleid":3)";
    // A lock of 1, as number or text, overrides even a success and leaves the message null, since
    // the locked flag carries the news. "1x" is no number, so that row falls back to the password
    // error. Results are matched by exact case, and an unknown one appears in the message, as in
    // "Login failed (7)". A success also needs a usable user name: a missing one or "../alice" is
    // refused.
    const std::vector<Outcome> table = {
        {"success",
         StandinReply::json("{\"result\":\"success\"," + record + "}"),
         true,
         Status::Success,
         {},
         false,
         false},
        {"success as TvJson",
         StandinReply::text("{result§:success§§username§:alice§§roleid§:3}"),
         true,
         Status::Success,
         {},
         false,
         false},
        {"success but locked",
         StandinReply::json("{\"result\":\"success\",\"locked\":1," + record + "}"),
         false,
         Status::Error,
         {},
         false,
         true},
        {"locked as text",
         StandinReply::json(R"({"result":"pwd_error","locked":"1"})"),
         false,
         Status::Error,
         {},
         false,
         true},
        {"locked not a number", StandinReply::json(R"({"result":"pwd_error","locked":"1x"})"), false, Status::Error,
         "Wrong password", false, false},
        {"unknown account", StandinReply::json(R"({"result":"mobile_error"})"), false, Status::Error,
         "Account Not Found", true, false},
        {"fail", StandinReply::json(R"({"result":"fail"})"), false, Status::Error, "Login failed, please retry later",
         false, false},
        {"no result", StandinReply::json(R"({"now_time":1})"), false, Status::Error, "Login failed, please retry later",
         false, false},
        {"other letter case", StandinReply::json(R"({"result":"Success","username":"alice"})"), false, Status::Error,
         "Login failed (Success)", false, false},
        {"result not text", StandinReply::json(R"({"result":7})"), false, Status::Error, "Login failed (7)", false,
         false},
        {"success without user name", StandinReply::json(R"({"result":"success","nickname":"Al"})"), false,
         Status::Error, "Login failed, please retry later", false, false},
        {"user name leaving the data folder", StandinReply::json(R"({"result":"success","username":"../alice"})"),
         false, Status::Error, "Login failed, please retry later", false, false},
        {"html page", StandinReply::bytes("<html><body>Bad gateway</body></html>", "text/html"), false, Status::Error,
         "Login failed, please retry later", false, false},
    };
    for (const Outcome& row : table) {
        SCOPED_TRACE(row.name);
        // Signs out whatever an earlier row left, so the login checks below speak for this row
        // alone.
        runVoidTask(AppPrefs::logout());
        answer(row.reply);
        EXPECT_EQ(run(), row.loggedIn);
        EXPECT_EQ(login.status(), row.status);
        EXPECT_EQ(login.errorMessage(), row.message);
        // A null QString compares equal to an empty one, so the line above cannot tell "no
        // message" from an empty message.
        EXPECT_EQ(login.errorMessage().isNull(), row.message.isNull());
        EXPECT_EQ(login.accountNotFound(), row.accountNotFound);
        EXPECT_EQ(login.locked(), row.locked);
        EXPECT_EQ(AppPrefs::isLogined(), row.loggedIn);
        EXPECT_EQ(AppPrefs::username(), row.loggedIn ? "alice" : "");
        // The chosen host stays whatever the outcome.
        EXPECT_EQ(AppPrefs::serverHost().value_or(""), server.host());
    }
}

TEST_F(LoginTest, TransportFailuresShowTheNetworkError)
{
    // An empty body, a dropped connection and a 502 all count as network errors, whereas a web
    // page delivered normally counts as a failed login in the table above.
    for (const StandinReply& reply : {StandinReply::text(""), StandinReply::drop(), StandinReply::withStatus(502)}) {
        answer(reply);
        EXPECT_FALSE(run());
        EXPECT_EQ(login.status(), Status::Error);
        EXPECT_TRUE(login.errorMessage().startsWith("Network error: ")) << login.errorMessage().toStdString();
        // Some detail has to follow the prefix.
        EXPECT_GT(login.errorMessage().size(), QString("Network error: ").size());
    }
    EXPECT_EQ(AppPrefs::serverHost().value_or(""), server.host());
}

TEST_F(LoginTest, SendsTheAccountCheckAndStoresTheAccount)
{
    answer(
        StandinReply::json(R"({"result":"success","username":"alice","nickname":"Al","avatar":"a.jpg","roleid":10})"));
    // A single space is a valid password. It is neither trimmed nor taken for empty, and is sent
    // and stored unchanged.
    ASSERT_TRUE(run("5550100", " ", "86"));
    const StandinRequest request = server.lastRequest();
    EXPECT_EQ(request.formValue("type"), "checkAccount");
    const auto sent = TvJson::decode(request.formValue("jsonStr"));
    // The keys are compared in the order sent, with AppName last, so decoding must keep that order
    // and not sort them.
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"account", "password", "resource", "AppName"}));
    // The zone is put directly before the mobile number: 86 and 5550100 give 865550100.
    EXPECT_EQ(sent["account"], "865550100");
    EXPECT_EQ(sent["password"], " ");
    EXPECT_EQ(sent["AppName"], "Skelby");
    EXPECT_TRUE(QString::fromStdString(sent["resource"].get<std::string>()).startsWith("Merisko-Windows-"));

    EXPECT_EQ(AppPrefs::username(), "alice");
    EXPECT_EQ(AppPrefs::mobile(), "5550100");
    EXPECT_EQ(AppPrefs::zone(), "86");
    EXPECT_EQ(AppPrefs::nickname(), "Al");
    EXPECT_EQ(AppPrefs::roleId(), 10);
    EXPECT_EQ(AppPrefs::password().value_or(""), " ");
    // The records come in the background; their failure leaves the login standing.
    EXPECT_EQ(fetched, QStringList{"alice"});
    EXPECT_EQ(login.status(), Status::Success);
}

TEST_F(LoginTest, EmptyZoneSendsTheMobileAlone)
{
    answer(StandinReply::json(R"({"result":"pwd_error"})"));
    run("5550100", "pw", "");
    EXPECT_EQ(TvJson::decode(server.lastRequest().formValue("jsonStr"))["account"], "5550100");
}

TEST_F(LoginTest, RefusedInputSendsNothing)
{
    struct Case {
        QString mobile, password, message;
    };
    // The last three rows contain marks that TvJson text itself is built from, so they are refused
    // before sending. An empty expected message means that any text will do.
    const std::vector<Case> table = {
        {"", "pw", "Please enter mobile number"},
        {"5550100", "", "Please enter password"},
        {"555§§0100", "pw", ""},
        {"5550100", "p§:w", ""},
        {"5550100", "卐", ""},
    };
    // The server would accept this login, so input that slipped through would show up as a request
    // and a signed-in account.
    answer(StandinReply::json(R"({"result":"success","username":"alice"})"));
    for (const Case& row : table) {
        SCOPED_TRACE(row.mobile.toStdString() + " / " + row.password.toStdString());
        EXPECT_FALSE(run(row.mobile, row.password));
        EXPECT_EQ(login.status(), Status::Error);
        if (!row.message.isEmpty())
            EXPECT_EQ(login.errorMessage(), row.message);
        else
            EXPECT_FALSE(login.errorMessage().isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(AppPrefs::serverHost().has_value());
    EXPECT_FALSE(AppPrefs::isLogined());
}

TEST_F(LoginTest, EachAttemptClearsTheFlagsAndLoadingClearsTheMessage)
{
    answer(StandinReply::json(R"({"result":"mobile_error","locked":1})"));
    run();
    EXPECT_TRUE(login.locked());
    // The empty mobile number is refused before any request, yet the locked flag from the previous
    // attempt must be gone.
    EXPECT_FALSE(run(""));
    EXPECT_FALSE(login.locked());
    EXPECT_EQ(login.errorMessage(), "Please enter mobile number");
    answer(StandinReply::json(R"({"result":"mobile_error"})"));
    QList<Status> seen;
    // Connected only now, so just the next attempt is recorded: exactly one change to Loading and
    // one to Error.
    auto c = QObject::connect(&login, &LoginController::changed, [&] { seen << login.status(); });
    run();
    // The handler refers to the local list, so it is disconnected before that list goes out of
    // scope.
    QObject::disconnect(c);
    EXPECT_EQ(seen, (QList<Status>{Status::Loading, Status::Error}));
    EXPECT_TRUE(login.accountNotFound());
}

TEST_F(LoginTest, ChineseTexts)
{
    // Replaces the English set in SetUp. One message comes from a server answer and the other from
    // the input check, so both paths must follow the language.
    runVoidTask(AppPrefs::setLanguage("zh"));
    answer(StandinReply::json(R"({"result":"odd"})"));
    run();
    EXPECT_EQ(login.errorMessage(), QString("登录失败（odd）"));
    run("5550100", "");
    EXPECT_EQ(login.errorMessage(), QString("请输入密码"));
}

} // namespace
