#include "core/config/build_variant.h"
#include "core/l10n/language_controller.h"
#include "core/router/app_router.h"
#include "core/storage/app_prefs.h"
#include "features/login/login_controller.h"
#include "features/login/self_records_source.h"
#include "features/main/app_controllers.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Marlowfen/SkelbyApp.qml"));
const QByteArray kAlice = R"({"result":"success","username":"alice","nickname":"Al","roleid":3})";

// The whole app from the login page on, against two stand-in servers as the China and the overseas host.
struct LoginViewTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    StandinServer china;
    StandinServer overseas;
    // The router pointer belongs to the engine in here, so it is only of use until the harness is
    // reset, and open() sets both anew.
    std::unique_ptr<QmlHarness> harness;
    AppRouter* router = nullptr; // the views' own, on the harness engine

    void SetUp() override
    {
        qputenv("MARLOWFEN_CHINA_HOST", china.host().toUtf8());
        qputenv("MARLOWFEN_OVERSEAS_HOST", overseas.host().toUtf8());
        // With a host already stored, the first login goes to China.
        runVoidTask(AppPrefs::setServerHost(china.host()));
        // The controller is a single instance for the process, so whatever an earlier test left in
        // it is dropped first.
        LoginController::instance().reset();
        answer(china, R"({"result":"pwd_error"})");
        answer(overseas, R"({"result":"mobile_error"})");
    }
    void TearDown() override
    {
        // The window and its views go before the controllers are released, so no view is left
        // using a released one.
        harness.reset();
        AppControllers::instance().releaseAll();
        // The language outlives the test, so it is put back to Chinese for whatever runs next.
        LanguageController::instance()->setLang(AppLang::Zh);
        qunsetenv("MARLOWFEN_CHINA_HOST");
        qunsetenv("MARLOWFEN_OVERSEAS_HOST");
    }

    static void answer(StandinServer& server, const QByteArray& body)
    {
        server.onServlet("user", [body](const StandinRequest&) { return StandinReply::json(body); });
    }
    void open(const QString& location, bool english)
    {
        // Set before the root view is loaded, so its texts are in the wanted language from the
        // start.
        LanguageController::instance()->setLang(english ? AppLang::En : AppLang::Zh);
        const QSize window = BuildVariant::desktopLayout() ? QSize(1180, 820) : QSize(450, 845);
        harness = std::make_unique<QmlHarness>(window);
        // Installed after the engine exists and before the root view is loaded into it. Going to
        // the location has to wait until that view is there.
        router = AppRouter::installOn(harness->engine(), {});
        ASSERT_NE(harness->loadUrl(kRootView), nullptr);
        router->go(location);
        harness->settle();
        ASSERT_NE(item("loginPage"), nullptr);
    }
    // Null when the window has no such item, which tests use both for "not there yet" and for
    // "gone". Items are looked up anew on each call because pages come and go.
    QQuickItem* item(const QString& name) { return harness->findInWindow(name); }
    bool click(const QString& name) { return harness->clickItem(item(name)); }
    // Spins until done() holds or 5 s of real time passed (the server answers over real sockets), then lets
    // the page settle.
    bool waitUntil(const std::function<bool()>& done)
    {
        ::waitUntil(done, 5000);
        harness->settle();
        // Asks again after settling, so a condition that held only for a moment counts as a
        // failure.
        return done();
    }
    void type(const QString& name, const QString& text)
    {
        QQuickItem* field = item(name);
        ASSERT_NE(field, nullptr);
        // The focus is set first so that the keys go to this field and not to the one used before.
        field->forceActiveFocus();
        ASSERT_TRUE(harness->typeText(name, text)) << name.toStdString();
    }
    // A pushed or popped page has arrived once the page stack's transition ended.
    bool stackSettled() { return !item("pageStack")->property("busy").toBool(); }
    // A missing item gives an empty string, so a comparison fails with a message instead of
    // crashing on a null pointer.
    QString text(const QString& name)
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    void look(const QString& name)
    {
        const QString lang = LanguageController::instance()->lang() == AppLang::En ? "en" : "zh";
        // Layout and language become part of the name, so "login-filled" taken in English ends in
        // "-en" and does not replace the Chinese picture.
        EXPECT_FALSE(harness->grabTo(name + "-" + BuildVariant::layoutVariant() + "-" + lang).isEmpty());
    }
};

TEST_F(LoginViewTest, TypingAndLoggingInLeadsToTheMainShell)
{
    answer(china, kAlice);
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "zh");
        // The first round ends logged in, so the second has to start from a logout. This keeps the
        // stored mobile number, which the English round then expects in the field.
        runVoidTask(AppPrefs::logout());
        open("/login?otherLogin=1", english);
        EXPECT_EQ(text("loginBannerText"), english ? QString("Your account has been signed in on another device")
                                                   : QString("账号已在其它设备上登录"));
        EXPECT_EQ(text("userAgreementLink"), english ? QString("User Agreement") : QString("《用户协议》"));
        // The second time the field holds the mobile number of the last login.
        if (english)
            EXPECT_EQ(text("mobileField"), "5550100");
        else
            type("mobileField", "5550100");
        type("passwordField", "pw");
        look("login-filled");

        // Without the agreement nothing is sent and the banner stays.
        QSignalSpy attempts(&LoginController::instance(), &LoginController::changed);
        ASSERT_TRUE(click("loginButton"));
        // No change in the controller means that the click was stopped on the page, before a login
        // began.
        EXPECT_EQ(attempts.count(), 0);
        EXPECT_TRUE(item("loginBanner")->isVisible());

        ASSERT_TRUE(click("agreeBox"));
        ASSERT_TRUE(click("loginButton"));
        ASSERT_TRUE(waitUntil([&] { return item("mainShell") != nullptr; }));
        EXPECT_EQ(router->location(), "/");
        EXPECT_EQ(AppPrefs::username(), "alice");
        EXPECT_EQ(AppPrefs::mobile(), "5550100");
        look("login-done");
        // Done here as well as in TearDown because the next round builds a new window, and the old
        // views have to be gone before the controllers are released.
        harness.reset();
        AppControllers::instance().releaseAll();
    }
}

TEST_F(LoginViewTest, LockedBannerAndTheSwitchPrompt)
{
    // Both flags are in the query, and the locked notice is the one shown.
    open("/login?locked=1&otherLogin=1", true);
    EXPECT_EQ(text("loginBannerText"), "Your account has been locked, please contact the administrator");
    look("login-locked");

    answer(china, R"({"result":"mobile_error"})");
    answer(overseas, kAlice);
    type("mobileField", "5550100");
    type("passwordField", "pw");
    ASSERT_TRUE(click("agreeBox"));
    ASSERT_TRUE(click("loginButton"));
    // The prompt's item may be missing or merely hidden, so both are checked before its visibility
    // is relied on.
    ASSERT_TRUE(waitUntil([&] { return item("switchPromptContent") && item("switchPromptContent")->isVisible(); }));
    // The first attempt took the banner away, although it ended in an unknown account.
    EXPECT_FALSE(item("loginBanner")->isVisible());
    look("login-switch-prompt");
    // Confirming logs in again on the overseas server with the values already typed; nothing is
    // entered a second time.
    ASSERT_TRUE(click("switchConfirm"));
    ASSERT_TRUE(waitUntil([&] { return item("mainShell") != nullptr; }));
    EXPECT_EQ(AppPrefs::serverHost().value_or(""), overseas.host());
    EXPECT_FALSE(overseas.requests().isEmpty());
}

// Escape closes the switch prompt, which takes the keys while open; the password field it came from has them again.
TEST_F(LoginViewTest, EscapeClosesTheSwitchPromptAndThePasswordFieldTypesOn)
{
    open("/login", true);
    answer(china, R"({"result":"mobile_error"})");
    type("mobileField", "5550100");
    // The box is ticked before the password is typed, so the password field has the focus when
    // Return is pressed, and it is the field that must get it back.
    ASSERT_TRUE(click("agreeBox"));
    type("passwordField", "pw");
    QTest::keyClick(harness->window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return item("switchPromptContent") && item("switchPromptContent")->isVisible(); }));
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    // Closed may mean destroyed or just hidden, so either is accepted.
    ASSERT_TRUE(waitUntil([&] { return !item("switchPromptContent") || !item("switchPromptContent")->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return item("passwordField")->hasActiveFocus(); }));
    QTest::keyClick(harness->window(), Qt::Key_X);
    harness->settle();
    // The key is added behind the kept password: "pw" and x give "pwx". A lost focus or an emptied
    // field would show here.
    EXPECT_EQ(text("passwordField"), "pwx");
    EXPECT_EQ(item("mainShell"), nullptr);
}

TEST_F(LoginViewTest, LanguageSheetAndLegalPages)
{
    open("/login", false);
    EXPECT_EQ(text("languageLink"), QString("切换语言"));
    ASSERT_TRUE(click("languageLink"));
    ASSERT_TRUE(waitUntil([&] { return item("languageRow2") && item("languageRow2")->isVisible(); }));
    look("login-language-sheet");
    ASSERT_TRUE(click("languageRow2"));
    EXPECT_EQ(LanguageController::instance()->lang(), AppLang::En);
    // The text changes on the open page, without loading the view again.
    EXPECT_EQ(text("languageLink"), "Language");
    look("login-english");

    ASSERT_TRUE(click("privacyPolicyLink"));
    // The page can be found while the transition is still running, so the test also waits for the
    // stack to come to rest before it clicks on.
    ASSERT_TRUE(waitUntil([&] { return item("termsPage") != nullptr && stackSettled(); }));
    // The title is expected in Chinese although the interface has just been switched to English.
    EXPECT_EQ(text("termsTitle"), QString("隐私政策"));
    EXPECT_TRUE(text("termsBody").startsWith(QString("《Marlowfen 隐私政策》")));
    look("terms-privacy");
    ASSERT_TRUE(click("termsBack"));
    ASSERT_TRUE(waitUntil([&] { return item("termsPage") == nullptr && stackSettled(); }));
    ASSERT_TRUE(click("userAgreementLink"));
    ASSERT_TRUE(waitUntil([&] { return item("termsPage") != nullptr && stackSettled(); }));
    EXPECT_EQ(text("termsTitle"), QString("用户协议"));
    look("terms-agreement");
}

} // namespace
