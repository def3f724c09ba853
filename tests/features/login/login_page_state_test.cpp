#include "features/login/login_page_state.h"

#include "core/l10n/language_controller.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/login/login_controller.h"
#include "features/login/self_records_source.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QByteArray kAlice = R"({"result":"success","username":"alice","nickname":"Al","roleid":3})";

// Two stand-in servers as the China and the overseas host.
struct LoginPageTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    StandinServer china;
    StandinServer overseas;
    // The login's own records fetch stays out of these pages: they count the login's requests.
    LoginController controller{[](QString) -> QCoro::Task<> { co_return; }};
    // Built from controller and declared after it, so the page is destroyed first even when no
    // test resets it.
    std::unique_ptr<LoginPageState> page;
    // Pages made in one test append to the same two lists, so a test that goes through several
    // pages has to clear them in between.
    QStringList toasts, navigations;

    void SetUp() override
    {
        qputenv("MARLOWFEN_CHINA_HOST", china.host().toUtf8());
        qputenv("MARLOWFEN_OVERSEAS_HOST", overseas.host().toUtf8());
        // The expected texts are English, so the language is stored before the first page is
        // built.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        // mobile_error is the answer for an unknown account and leads to the switch prompt. With
        // both servers answering so, a test only replaces the answer of the server where it wants
        // something else.
        answer(china, R"({"result":"mobile_error"})");
        answer(overseas, R"({"result":"mobile_error"})");
        page = makePage();
    }
    void TearDown() override
    {
        // The page goes while controller and servers still exist. The variables belong to the
        // whole process and would otherwise reach tests that run later.
        page.reset();
        qunsetenv("MARLOWFEN_CHINA_HOST");
        qunsetenv("MARLOWFEN_OVERSEAS_HOST");
    }

    // Hands the page to the caller without calling start() on it. The lambdas capture the fixture,
    // which outlives the pages made here.
    std::unique_ptr<LoginPageState> makePage(bool otherLogin = false, bool locked = false)
    {
        auto state = std::make_unique<LoginPageState>(controller);
        state->setOtherLogin(otherLogin);
        state->setLocked(locked);
        QObject::connect(state.get(), &LoginPageState::toastRequested, [this](const QString& t) { toasts << t; });
        QObject::connect(state.get(), &LoginPageState::navigationRequested,
                         [this](const QString& l) { navigations << l; });
        return state;
    }
    static void answer(StandinServer& server, const QByteArray& body)
    {
        // A later call replaces the earlier answer, which is how tests override the ones from
        // SetUp. The body is captured by value because the handler runs after this function has
        // returned.
        server.onServlet("user", [body](const StandinRequest&) { return StandinReply::json(body); });
    }
    // The defaults pass the page's own checks, so a plain fill() leads to a request. A test
    // changes just the argument it is about.
    void fill(const QString& mobile = "5550100", const QString& password = "pw", bool agreed = true)
    {
        page->setMobile(mobile);
        page->setPassword(password);
        page->setTermsAgreed(agreed);
    }
    // Returns after the login has ended, so its effects can be checked at once. A failed assertion
    // in here ends only this helper, not the test that called it.
    void login() { ASSERT_TRUE(runVoidTask(page->runLogin())); }
};

TEST_F(LoginPageTest, StartFillsTheMobileAndTakesTheStoredServer)
{
    runVoidTask(AppPrefs::setMobile("5550199"));
    runVoidTask(AppPrefs::setServerHost(overseas.host()));
    page->start();
    EXPECT_EQ(page->mobile(), "5550199");
    EXPECT_EQ(page->password(), "");
    EXPECT_FALSE(page->termsAgreed());
    // With a host already stored, the choice settles on that one: the overseas server, although no
    // location answer is set up.
    runVoidTask(page->chooseServer());
    EXPECT_EQ(page->serverHost(), overseas.host());
}

TEST_F(LoginPageTest, Banner)
{
    const QString lockedText = "Your account has been locked, please contact the administrator";
    const QString otherText = "Your account has been signed in on another device";
    struct Row {
        bool otherLogin, locked;
        QString expected;
    };
    // The four rows are the full set of combinations of the two flags. The last one fixes the
    // priority: with both set, the locked text wins.
    for (const Row& row : std::vector<Row>{
             {false, false, ""}, {true, false, otherText}, {false, true, lockedText}, {true, true, lockedText}}) {
        auto state = makePage(row.otherLogin, row.locked);
        EXPECT_EQ(state->bannerText(), row.expected) << row.otherLogin << row.locked;
    }
}

TEST_F(LoginPageTest, NoticesStayUntilTheFirstAttempt)
{
    page = makePage(true, false);
    // Without the agreement the login stops at a toast before any request. Such a refused try does
    // not count as an attempt, so the banner stays.
    fill("5550100", "pw", false);
    login();
    EXPECT_EQ(toasts, QStringList{"Please agree to the User Agreement and Privacy Policy first."});
    EXPECT_EQ(page->bannerText(), "Your account has been signed in on another device");
    EXPECT_TRUE(china.requests().isEmpty());

    answer(china, R"({"result":"pwd_error"})");
    page->setTermsAgreed(true);
    // This try reaches the server and fails, yet the banner goes: being sent is what clears it,
    // not succeeding.
    login();
    EXPECT_EQ(page->bannerText(), "");
    EXPECT_EQ(toasts.last(), "Wrong password");
}

TEST_F(LoginPageTest, OutcomesOnThePage)
{
    struct Row {
        const char* name;
        QByteArray answer;
        QStringList toasts, navigations;
        bool prompt;
        QString banner;
    };
    // An empty list means that nothing may be emitted. The locked row carries the result
    // "success", but its locked value of "1" outweighs that: a banner appears and no navigation
    // follows.
    const std::vector<Row> table = {
        {"success", kAlice, {}, {"/"}, false, ""},
        {"wrong password", R"({"result":"pwd_error"})", {"Wrong password"}, {}, false, ""},
        {"locked",
         R"({"result":"success","locked":"1","username":"alice"})",
         {},
         {},
         false,
         "Your account has been locked, please contact the administrator"},
        {"unknown account", R"({"result":"mobile_error"})", {}, {}, true, ""},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        toasts.clear();
        navigations.clear();
        page = makePage();
        answer(china, row.answer);
        fill();
        login();
        EXPECT_EQ(toasts, row.toasts);
        EXPECT_EQ(navigations, row.navigations);
        EXPECT_EQ(page->switchPromptShown(), row.prompt);
        EXPECT_EQ(page->bannerText(), row.banner);
        EXPECT_EQ(china.requests().size(), 1);
        // The server counts on across rows, so without this the second row would see two requests
        // instead of one.
        china.clearRequests();
    }
}

TEST_F(LoginPageTest, BlankMobileIsReportedAsEmpty)
{
    // Three blanks count as no number, and the login ends before anything is sent.
    fill("   ");
    login();
    EXPECT_EQ(toasts, QStringList{"Please enter mobile number"});
    EXPECT_TRUE(china.requests().isEmpty());
}

TEST_F(LoginPageTest, SwitchAndLoginGoesToTheOtherServer)
{
    answer(overseas, kAlice);
    fill();
    login();
    ASSERT_TRUE(page->switchPromptShown());
    // The answer and the login that follows it are one task, so when it ends the navigation has
    // already been emitted. China still gives mobile_error here; only the overseas server knows
    // the account.
    ASSERT_TRUE(runVoidTask(page->runSwitchAnswer(true)));
    EXPECT_FALSE(page->switchPromptShown());
    EXPECT_EQ(navigations, QStringList{"/"});
    EXPECT_EQ(page->serverHost(), overseas.host());
    EXPECT_EQ(AppPrefs::serverHost().value_or(""), overseas.host());
    EXPECT_EQ(AppPrefs::country(), "Overseas");
    EXPECT_TRUE(AppPrefs::isLogined());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(LoginPageTest, UnknownOnBothServersOffersTheFirstAgain)
{
    fill();
    login();
    // The first login asks China, this answer asks overseas, and the second answer asks China
    // again, which makes two requests there and one overseas.
    ASSERT_TRUE(runVoidTask(page->runSwitchAnswer(true)));
    EXPECT_TRUE(page->switchPromptShown());
    ASSERT_TRUE(runVoidTask(page->runSwitchAnswer(true)));
    EXPECT_EQ(page->serverHost(), china.host());
    EXPECT_EQ(china.requests().size(), 2);
    EXPECT_EQ(overseas.requests().size(), 1);
}

TEST_F(LoginPageTest, CancelDoesNothingMore)
{
    fill();
    login();
    ASSERT_TRUE(runVoidTask(page->runSwitchAnswer(false)));
    EXPECT_FALSE(page->switchPromptShown());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(overseas.requests().isEmpty());
    EXPECT_EQ(AppPrefs::serverHost().value_or(""), china.host());
}

// The server choice ends after a login started: the login keeps its host, on the page and in the store.
TEST_F(LoginPageTest, LateServerChoiceKeepsTheLoginsHost)
{
    StandinServer geo;
    // The answer waits until the login has started, however long that takes.
    geo.setFallback([](const StandinRequest&) { return StandinReply::held(R"({"countryCode":"US"})", 0); });
    // Both service variables get the same address, so it does not matter which is asked first. One
    // request in total then shows that a usable answer ends the lookup.
    const QByteArray service = geo.filesUrl(QStringLiteral("/geo")).toUtf8();
    qputenv("MARLOWFEN_GEO_SERVICE_1", service);
    qputenv("MARLOWFEN_GEO_SERVICE_2", service);

    answer(china, kAlice);
    // The task starts running at once and is kept, not awaited, so the choice is still open while
    // the login below runs to its end.
    auto choice = page->chooseServer();
    fill();
    login();
    ASSERT_TRUE(geo.waitForRequests(1));
    // Lets the held answer go; the number is far above the length of the body, so it goes out
    // whole. It names the US, which must not move the login away from China.
    geo.sendMore(1 << 16);
    ASSERT_TRUE(runVoidTask(std::move(choice)));
    qunsetenv("MARLOWFEN_GEO_SERVICE_1");
    qunsetenv("MARLOWFEN_GEO_SERVICE_2");

    EXPECT_EQ(geo.requests().size(), 1);
    EXPECT_EQ(page->serverHost(), china.host());
    EXPECT_EQ(AppPrefs::serverHost().value_or(""), china.host());
    EXPECT_EQ(AppPrefs::country(), "China");
}

// The page is gone before the choice ends (the login succeeded and the shell replaced it): the choice is not
// stored over the login's host either.
TEST_F(LoginPageTest, AServerChoiceEndingAfterThePageIsGoneKeepsTheLoginsHost)
{
    StandinServer geo;
    // The answer waits until the page is gone, however long the login takes.
    geo.setFallback([](const StandinRequest&) { return StandinReply::held(R"({"countryCode":"US"})", 0); });
    const QByteArray service = geo.filesUrl(QStringLiteral("/geo")).toUtf8();
    qputenv("MARLOWFEN_GEO_SERVICE_1", service);
    qputenv("MARLOWFEN_GEO_SERVICE_2", service);

    answer(china, kAlice);
    // The task object lives in the test and not in the page, so it can still be waited for after
    // the page is destroyed.
    auto choice = page->chooseServer();
    fill();
    login();
    EXPECT_EQ(navigations, QStringList{"/"});
    // Destroys the page while its choice is still waiting for the location answer.
    page.reset();
    ASSERT_TRUE(geo.waitForRequests(1));
    geo.sendMore(1 << 16);
    // The page's step stops where its owner is gone; the controller's choice still ends.
    EXPECT_THROW(runVoidTask(std::move(choice)), OwnerGone);
    qunsetenv("MARLOWFEN_GEO_SERVICE_1");
    qunsetenv("MARLOWFEN_GEO_SERVICE_2");

    EXPECT_EQ(geo.requests().size(), 1);
    EXPECT_EQ(AppPrefs::serverHost().value_or(""), china.host());
    EXPECT_EQ(AppPrefs::country(), "China");
    EXPECT_TRUE(AppPrefs::isLogined());
}

TEST_F(LoginPageTest, LanguageSheet)
{
    // Index 1 is Chinese, 2 is English and 0 follows the system. The labels are in the language
    // just chosen, so row 0 reads differently after each choice.
    page->chooseLanguage(1);
    auto rows = page->languageRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()["label"].toString(), QString("跟随系统"));
    EXPECT_TRUE(rows[1].toMap()["checked"].toBool());
    EXPECT_FALSE(rows[2].toMap()["checked"].toBool());
    EXPECT_EQ(AppPrefs::language(), "zh");

    QSignalSpy banner(page.get(), &LoginPageState::bannerChanged);
    page->chooseLanguage(2);
    EXPECT_EQ(page->languageRows()[0].toMap()["label"].toString(), "Follow System");
    EXPECT_EQ(AppPrefs::language(), "en");
    // The banner text depends on the language, so a language change has to announce it too. The
    // check asks for at least one signal because the exact number does not matter.
    EXPECT_GE(banner.count(), 1);
}

} // namespace
