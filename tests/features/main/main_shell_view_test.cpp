/*
 * Loads the app's root view in a test window and checks what a member sees: login page or shell,
 * phone frame or desktop panes, tabs, languages and the move to the login page after a login
 * elsewhere. RootViewFixture::start() must come first in each test; it replaces the services that
 * would reach outside, prepares preferences and language, then installs wiring and router on the
 * engine before the view is loaded. Tests act through the window, the shell's state or the
 * controllers, let the harness settle and look items up by object name. TearDown() removes the
 * views before releasing the controllers they watch.
 */
#include "core/config/build_variant.h"
#include "core/router/app_router.h"
#include "core/router/page_navigation.h"
#include "features/main/app_controllers.h"
#include "features/main/app_wiring.h"
#include "features/main/main_shell_state.h"
#include "core/l10n/language_controller.h"

#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/qml_harness.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"
#include "support/kept_fake.h"

#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"

#include <QTemporaryDir>

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Marlowfen/SkelbyApp.qml"));

// The root view in a window of the build's size, with the member logged in or not.
class RootViewFixture : public ::testing::Test {
protected:
    void start(bool logged, bool english = false, QSize window = {})
    {
        // The shell's and the root view's reach outside, recorded instead of calling the server.
        AppWiring wiring = AppWiring::forApp();
        // A reference into the wiring, so the replacements below land in what is installed later.
        // Services not replaced here stay as AppWiring::forApp() supplies them.
        MainShellServices& services = wiring.shell;
        services.checkUpdate = [this](QQuickItem* shell) {
            // Records which item was handed over; without one the entry ends after the space
            // instead of failing on a null pointer.
            outside << QStringLiteral("checkUpdate ") + (shell ? shell->objectName() : QString());
        };
        services.checkAccount = keptFake([this](QString, QString, QString) -> QCoro::Task<AccountCheckAnswer> {
            outside << QStringLiteral("checkAccount");
            co_return AccountCheckAnswer{QStringLiteral("success"), 0};
        });
        services.refreshSelfPerm = [this](qint64 ms) { outside << QStringLiteral("refreshSelfPerm %1").arg(ms); };
        // Cleared rather than faked: these tests take no permission rises, lock lookups or file
        // log lines.
        services.listenPermissionVersion = {};
        services.isSelfLocked = {};
        services.migrateDatabases = keptFake([this]() -> QCoro::Task<> {
            outside << QStringLiteral("migrateDatabases");
            co_return;
        });
        services.logToFile = {};
        wiring.root.refreshSelfPerm = [this] { outside << QStringLiteral("root refreshSelfPerm"); };
        // Reads the member at each call instead of taking a copy, so a test can change m_logged
        // after the view is up.
        wiring.root.isLogined = [this] { return m_logged; };
        // The shell starts the member's chat: preferences and databases of this test, a server host of its own
        // where nothing answers.
        AppPrefs::setStoreFolder(prefsDir.path());
        // Runs after the store folder is set, so the preferences are opened in this test's
        // temporary folder.
        ASSERT_TRUE(runVoidTask(AppPrefs::init()));
        setDatabasesPath(prefsDir.path());
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(StandinServer::freshLoopbackHost())));
        // Written before the view loads, because the shell starts the chat during loading. The
        // name is empty unless the test sets account before start().
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), account)));
        LanguageController::instance()->setLang(english ? AppLang::En : AppLang::Zh);
        // Must be set before the view loads: the router asks for it when it decides between the
        // shell and the login page.
        m_logged = logged;
        // A default QSize is -1 by -1 and counts as empty, so leaving the argument out selects the
        // size of the current build.
        if (window.isEmpty())
            window = BuildVariant::desktopLayout() ? QSize(1180, 820) : QSize(450, 845);
        harness = std::make_unique<QmlHarness>(window);
        // Moves the edited wiring away; services refers into the moved-from object after this line
        // and must not be used again.
        AppWiring::install(harness->engine(), std::move(wiring));
        // Installed before loading, so the very first redirect is already decided by m_logged and
        // recorded in routerLines.
        router = AppRouter::installOn(
            harness->engine(), {[this] { return m_logged; }, [this](const QString& line) { routerLines << line; }});
        ASSERT_NE(harness->loadUrl(kRootView), nullptr);
        harness->settle();
    }
    void TearDown() override
    {
        // The views go first, since they still refer to the controllers released next. The
        // language is shared by the whole process and is put back for the following tests.
        harness.reset();
        AppControllers::instance().releaseAll();
        LanguageController::instance()->setLang(AppLang::Zh);
        runVoidTask(AppPrefs::flush()); // before the folder goes
    }
    MainShellState* shellState()
    {
        QQuickItem* shell = item(QStringLiteral("mainShell"));
        // Null while the login page is shown, as there is no shell to ask; tests that need the
        // state check it or rely on a logged-in start.
        return shell ? qvariant_cast<MainShellState*>(shell->property("state")) : nullptr;
    }
    // Searches the tree afresh on each call. Items can be replaced by a layout, language or pane
    // change, so look them up again after one.
    QQuickItem* item(const QString& name) const { return QmlHarness::findInTree(harness->root(), name); }
    // Only checks that a picture was written; its content is not compared with a reference.
    void look(const QString& name) { EXPECT_FALSE(harness->grabTo(name).isEmpty()); }

    FakeClock clock;
    FakePlugins plugins;
    QTemporaryDir prefsDir;
    QString account; // the signed-in member's user name
    std::unique_ptr<QmlHarness> harness;
    QStringList routerLines;
    AppRouter* router = nullptr; // the views' own, on the harness engine
    QStringList outside;
    bool m_logged = false;
};

// Lets a page stack finish its transition (animations run on real time).
void waitForTransitions(QQuickItem* stack)
{
    // A missing stack counts as finished. Running into the time limit is not reported here, so the
    // checks after the call have to notice it.
    waitUntil([stack] { return !stack || !stack->property("busy").toBool(); }, 3000);
}

} // namespace

TEST_F(RootViewFixture, AMemberWhoIsNotLoggedInLandsOnTheLoginPage)
{
    start(false);
    EXPECT_EQ(router->location(), QStringLiteral("/login"));
    EXPECT_NE(item(QStringLiteral("loginPage")), nullptr);
    EXPECT_EQ(item(QStringLiteral("mainShell")), nullptr);
    // value(0) gives an empty string when nothing was logged, which fails the comparison without
    // an out-of-range access.
    EXPECT_EQ(routerLines.value(0), QStringLiteral("[Router] redirect loc=/ logged=false -> /login"));
    // The page frame: 450 wide on the dark background in the phone layout.
    QQuickItem* guard = item(QStringLiteral("otherLoginGuard"));
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->width(), BuildVariant::desktopLayout() ? 1180 : 450);
    // The login page starts no controller: the guard watches the chat controller once the shell started it.
    EXPECT_FALSE(AppControllers::instance().created().contains(QStringLiteral("ChatController")));
    EXPECT_EQ(guard->property("controller").value<QObject*>(), nullptr);
    EXPECT_FALSE(AppControllers::instance().created().contains(QStringLiteral("StoryController")));
    look(QStringLiteral("login-") + BuildVariant::layoutVariant());
}

TEST_F(RootViewFixture, ALoggedInMemberSeesTheShellInBothLanguages)
{
    for (const bool english : {false, true}) {
        start(true, english);
        EXPECT_EQ(router->location(), QStringLiteral("/"));
        MainShellState* state = shellState();
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->initialized());
        const bool desktop = BuildVariant::desktopLayout();
        // Exactly one of the two navigation bars may exist: the rail in the desktop build, the tab
        // bar in the phone build.
        EXPECT_NE(item(desktop ? QStringLiteral("desktopRail") : QStringLiteral("bottomTabBar")), nullptr);
        EXPECT_EQ(item(desktop ? QStringLiteral("bottomTabBar") : QStringLiteral("desktopRail")), nullptr);
        EXPECT_EQ(state->tabs().at(2).toMap().value(QStringLiteral("label")).toString(),
                  english ? QStringLiteral("ABO") : QStringLiteral("个人管理"));
        look(QStringLiteral("shell-%1-%2")
                 .arg(BuildVariant::layoutVariant(), english ? QStringLiteral("en") : QStringLiteral("zh")));
        // Removes the first tree before the next round. Otherwise start() would build the second
        // harness while the first is still alive, since the old one is freed only after the new
        // one is made.
        harness.reset();
    }
}

TEST_F(RootViewFixture, BelowNineHundredPixelsPagesSitInThePhoneFrame)
{
    start(true, false, QSize(898, 700));
    QQuickItem* guard = item(QStringLiteral("otherLoginGuard"));
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->width(), 450);
    // Centred: (898 - 450) / 2 = 224 pixels stay free on each side. The width is below 900, so
    // this holds for the desktop build too.
    EXPECT_EQ(guard->mapToScene(QPointF(0, 0)).x(), (898 - 450) / 2.0);
    EXPECT_NE(item(QStringLiteral("bottomTabBar")), nullptr);
    const QImage shot = harness->grab();
    // x = 5 lies in the left margin, well before the frame begins at 224, so this reads the
    // background and not the page.
    EXPECT_EQ(shot.pixelColor(5, 350), QColor(0x20, 0x21, 0x24));
    look(QStringLiteral("phone-frame-898-") + BuildVariant::layoutVariant());
}

TEST_F(RootViewFixture, TappingATabShowsItsPage)
{
    start(true);
    const bool desktop = BuildVariant::desktopLayout();
    ASSERT_TRUE(harness->clickItem(item(desktop ? QStringLiteral("railItem4") : QStringLiteral("tab4"))));
    EXPECT_EQ(shellState()->currentIndex(), 4);
    QQuickItem* mine = item(QStringLiteral("minePage"));
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isVisible());
    // Leaving the first tab also tells the video feed, here the app's own controller, that it is
    // no longer visible.
    EXPECT_FALSE(AppControllers::instance().tikTok()->tabVisible());
}

TEST_F(RootViewFixture, TheDesktopChatTabOpensConversationsInItsOwnPane)
{
    if (!BuildVariant::desktopLayout())
        GTEST_SKIP() << "the phone build has no panes";
    start(true, true);
    MainShellState* state = shellState();
    state->selectTab(1);
    harness->settle();
    ASSERT_NE(item(QStringLiteral("desktopChatPlaceholder")), nullptr);
    QQuickItem* list = item(QStringLiteral("desktopConversationList"));
    ASSERT_NE(list, nullptr);
    // The window is 1180 wide, which leaves room for the default list width of 296 without
    // narrowing.
    EXPECT_EQ(list->width(), 296);
    look(QStringLiteral("desktop-chat-placeholder"));

    state->openDesktopChat(QStringLiteral("alice"), QStringLiteral("Alice"));
    harness->settle();
    QQuickItem* chat = item(QStringLiteral("desktop-chat-alice"));
    ASSERT_NE(chat, nullptr);
    // Member details from the embedded chat stay inside the pane, the list still beside them.
    QQuickItem* details = PageNavigation::instance().openPanePage(
        chat, QStringLiteral("UserInfoPage"), {{QStringLiteral("username"), QStringLiteral("alice")}});
    ASSERT_NE(details, nullptr);
    // The page's position is measured below, so its transition has to be over first.
    waitForTransitions(item(QStringLiteral("desktopPaneNavigator")));
    EXPECT_TRUE(details->isVisible());
    // The details page went onto the pane's own stack; the router still holds just the shell.
    EXPECT_EQ(router->depth(), 1);
    EXPECT_GT(details->mapToScene(QPointF(0, 0)).x(), 296);
    look(QStringLiteral("desktop-chat-pane-details"));

    // Another conversation: a fresh pane without the details page.
    state->openDesktopChat(QStringLiteral("bob"), QStringLiteral("Bob"));
    harness->settle();
    EXPECT_NE(item(QStringLiteral("desktop-chat-bob")), nullptr);
    EXPECT_EQ(item(QStringLiteral("userInfoPage")), nullptr);
}

TEST_F(RootViewFixture, ALoginElsewhereMovesToTheLoginPageOnce)
{
    // Set before start(), which writes it to the preferences the chat is started from.
    account = QStringLiteral("alice");
    start(true);
    ChatController* chat = AppControllers::instance().chat();
    ASSERT_TRUE(waitUntil([&] { return chat->mediaQueue() != nullptr; })); // started and listening

    int moves = 0;
    // The window serves as context object, so the connection ends with it when the harness is torn
    // down.
    QObject::connect(router, &AppRouter::navigated, harness->window(),
                     [&moves](AppRouter::Op, const QVariantMap&) { ++moves; });
    // The server reports a login elsewhere, twice before the frame: one log-out, one move.
    const XmppPushEvent otherLogin{QStringLiteral("OtherLogin"), {{QStringLiteral("jsonStr"), QString()}}};
    emit XmppServiceFactory::shared().pushEvents(otherLogin);
    emit XmppServiceFactory::shared().pushEvents(otherLogin);
    m_logged = false; // the log-out under way
    // The app's log-out leads to the login page; the guard of the page then lowers the flag after its frame.
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(0);
        return router->location() == QStringLiteral("/login?otherLogin=1") && !chat->kickedByOtherLogin();
    }));
    // Leaves time for a second move, which the count below would then show.
    harness->settle();
    EXPECT_EQ(moves, 1);
    EXPECT_FALSE(chat->started());
    // Read from the stored preferences, not from m_logged, which the test changed itself; so it
    // shows that the app's log-out ran.
    EXPECT_FALSE(AppPrefs::isLogined());
    EXPECT_FALSE(chat->kickedByOtherLogin());
    QQuickItem* login = item(QStringLiteral("loginPage"));
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->property("otherLogin").toBool());
    look(QStringLiteral("other-login-") + BuildVariant::layoutVariant());
}

TEST_F(RootViewFixture, TheShellChecksForAnUpdateAndRunsItsStartStepsOnceThoughTheWindowChanges)
{
    start(true);
    // The first entry comes from the root view, the others from the shell. The unread count and
    // the chat start are not recorded here, so they do not appear although they belong to the
    // start steps.
    EXPECT_EQ(outside,
              (QStringList{"root refreshSelfPerm", "checkUpdate mainShell", "checkAccount", "migrateDatabases"}));
    outside.clear();
    // 700 and then 1000 lie on both sides of the 900 pixel limit, so the desktop build changes its
    // layout twice while the steps must not run again.
    harness->window()->resize(700, 600);
    harness->settle();
    harness->window()->resize(1000, 700);
    harness->settle();
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char(',')).toStdString();
}

TEST_F(RootViewFixture, ALanguageSwitchRelabelsTheShownShell)
{
    start(true, false);
    const bool desktop = BuildVariant::desktopLayout();
    QQuickItem* label = item(desktop ? QStringLiteral("railItem2Label") : QStringLiteral("tab2Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("个人管理"));
    LanguageController::instance()->setLang(AppLang::En);
    harness->settle();
    // Looked up again, because the label found before the switch may no longer be the one shown.
    label = item(desktop ? QStringLiteral("railItem2Label") : QStringLiteral("tab2Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("ABO"));
    look(QStringLiteral("shell-switched-en-") + BuildVariant::layoutVariant());
}
