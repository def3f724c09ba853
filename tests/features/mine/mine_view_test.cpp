#include "features/main/app_wiring.h"
#include "features/main/desktop_layout_rules.h"
#include "features/mine/mine_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/l10n/desktop_variant.h"
#include "core/storage/app_prefs.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_toast.h"
#include "features/contacts/user_dao.h"
#include "features/permission/check_permission.h"

#include "core/network/console_capture.h"
#include "support/account_fixture.h"
#include "support/dialog_look.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/standin_server.h"
#include "support/kept_fake.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// The page over fake account services, signed in as "boss" on a stand-in server that answers the member's own
// record (role 10: every permission, or role 3: none).
struct MineViewTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    StandinServer server;
    // Null until `load` runs. `item` and the helpers built on it dereference it, so none of them
    // may be used earlier.
    std::unique_ptr<QmlHarness> harness;
    // Read by the server handler at the moment of a request, so it has to be changed before `load`
    // to affect the page's first answer.
    QString roleId = QStringLiteral("10");
    // The wiring hands out a copy whenever the page asks. Left empty, the block entry is expected
    // to be absent; one name is enough to bring it in.
    QStringList blocked;
    // Tests compare the whole list, so a leftover entry from an earlier step would fail a later
    // one; clear it between steps where needed.
    QStringList calls;

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that is not listening.
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        account.setAccount(QStringLiteral("boss"));
        // A static call: what it resets is shared by the tests of one process, so an earlier
        // test's state must not carry over into this one.
        CheckPermission::resetRefreshState();
        // The role is spliced into the JSON as a quoted string for each request, giving
        // "roleid":"10" or "roleid":"3". The lambda reaches the fixture through `this` and so sees
        // later changes to `roleId`.
        server.onServlet(QStringLiteral("user"), [this](const StandinRequest&) {
            return StandinReply::json(R"({"username":"boss","nickname":"Boss","roleid":")" + roleId.toUtf8() +
                                      R"(","can_read_book":0,"can_change_server":0})");
        });
    }
    void TearDown() override
    {
        // The page goes first, so that nothing in the window is still using the user database when
        // it is closed. TearDown also runs after a failed SetUp, when this is a harmless reset of
        // a null pointer.
        harness.reset();
        runVoidTask(UserDao::instance().close());
    }

    // Builds a fresh window, wires the fakes into its engine and loads the named QML type. The
    // result can be null, which callers assert on.
    QQuickItem* load(QSize window, const QString& type = QStringLiteral("MinePage"))
    {
        // On a second call in the same test, the new harness is constructed before the assignment
        // destroys the old one. Item pointers taken from the earlier window must not be used
        // afterwards.
        harness = std::make_unique<QmlHarness>(window);
        AppWiring wiring;
        // The password the first dialog has to match: "pw" leads on to the new password, while
        // "secret" is turned away.
        wiring.mine.heldPassword = [] { return std::optional<QString>(QStringLiteral("pw")); };
        wiring.mine.signedInAccount = [] { return QStringLiteral("boss"); };
        // 5 * 1024 * 1024 is 5242880 bytes, which the cache dialog is expected to show as "5.0
        // MB".
        wiring.mine.cacheSize = []() -> QCoro::Task<qint64> { co_return 5 * 1024 * 1024; };
        // A coroutine lambda keeps its captures in the closure object and not in the coroutine
        // frame, so a closure that captures `this` has to outlive its running coroutine. The size
        // fake above captures nothing and is passed bare.
        wiring.mine.clearCaches = keptFake([this]() -> QCoro::Task<bool> {
            calls << QStringLiteral("clearCaches");
            co_return true;
        });
        // The password is taken by value, so it lives in the coroutine frame and does not depend
        // on the caller's string.
        wiring.mine.changePassword = keptFake([this](QString password) -> QCoro::Task<bool> {
            calls << "changePassword " + password;
            co_return true;
        });
        wiring.mine.logout = keptFake([this]() -> QCoro::Task<> {
            calls << QStringLiteral("logout");
            co_return;
        });
        wiring.mine.country = [] { return QString(); };
        wiring.mine.blockedUsers = [this] { return blocked; };
        // Follows the real build variant instead of a fixed answer, so the tests ask the same
        // question when they decide which entries to expect.
        wiring.mine.isPhoneStyleBuild = [] { return DesktopVariant::isWindowsSBuild(); };
        // The wiring has to be on the engine before the type is loaded, since the page may use it
        // while it is being created.
        AppWiring::install(harness->engine(), wiring);
        QQuickItem* root = harness->loadType(type);
        harness->settle();
        return root;
    }
    // Searches the whole window and not just the loaded root, so that dialogs are found by name as
    // well.
    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
    // Asks for more than existence or visibility: a gated tile's slot can be visible while the
    // tile itself does not count as shown.
    bool shown(const QString& name) const { return QmlHarness::isLaidOut(item(name)); }
    QString textOf(const QString& name) const { return QmlHarness::textOf(item(name)); }
    bool click(const QString& name) { return harness->clickItem(item(name)); }
    // Settles first so the picture does not catch a movement halfway. The check is that a picture
    // was written; its content is not compared here.
    void shoot(const QString& name)
    {
        harness->settle();
        EXPECT_FALSE(harness->grabTo(name).isEmpty());
    }
    // Uses the country entry as the sign that the permission answer has arrived, waiting up to
    // 5000 ms. It fits a role that holds the permission; with role 3 the entry stays away and this
    // returns false after the full wait.
    bool gatesSettled()
    {
        return waitUntil([&] { return shown(QStringLiteral("mineEntry_country")); }, 5000);
    }
};

TEST_F(MineViewTest, PhoneEntryListForAnAdministrator)
{
    blocked = {QStringLiteral("bob")};
    // Has to exist before `load`, because a binding loop would be reported while the page is being
    // created and its gates open.
    const ConsoleCapture console;
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(shown(QStringLiteral("minePhoneLayout")));
    ASSERT_TRUE(gatesSettled());
    const bool ebook = !DesktopVariant::isWindowsSBuild();
    if (ebook) {
        // The country entry does not vouch for this one, so the book entry gets a wait of its own
        // before the checks that do not wait.
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("mineEntry_ebook")); }, 5000));
    }
    EXPECT_EQ(textOf(QStringLiteral("mineTitle")), "Other");
    for (const char* key : {"rule", "video", "password", "block", "cache", "country", "logout"})
        EXPECT_TRUE(shown(QStringLiteral("mineEntry_") + key)) << key;
    EXPECT_EQ(shown(QStringLiteral("mineEntry_ebook")), ebook);
    EXPECT_EQ(textOf(QStringLiteral("mineEntryLabel_country")), "Switch Country");
    EXPECT_EQ(textOf(QStringLiteral("mineEntryTrailing_country")), "China");
    // A height of 50 plus the gap of 10 makes the step of 60 between neighbouring rows that is
    // checked next.
    EXPECT_EQ(item(QStringLiteral("mineEntry_rule"))->height(), 50);
    // Rows 10 apart, in the table's order.
    EXPECT_EQ(item(QStringLiteral("mineEntry_video"))->mapToScene({0, 0}).y() -
                  item(QStringLiteral("mineEntry_rule"))->mapToScene({0, 0}).y(),
              60);
    // The text after the bracket is left open, so the check pins the version but not what follows
    // it.
    EXPECT_TRUE(textOf(QStringLiteral("mineVersion")).startsWith("Version: v1.0.04 ("));
    // A gated row that opens sizes itself once, without a loop through its gate's height.
    EXPECT_EQ(console.all().filter(QStringLiteral("Binding loop")).join(u'\n').toStdString(), "");
    shoot(QStringLiteral("mine-phone-admin"));
}

TEST_F(MineViewTest, PhoneEntryListWithoutPermissionsOrBlockedMembers)
{
    roleId = QStringLiteral("3");
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    // Absence can be checked meaningfully only after the page has asked for the member's record.
    // Without this wait the gated rows would be missing simply because no answer had come yet.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 1; }, 5000));
    harness->settle();
    for (const char* key : {"rule", "video", "password", "cache", "logout"})
        EXPECT_TRUE(shown(QStringLiteral("mineEntry_") + key)) << key;
    // Two different reasons are covered: the block row is missing because `blocked` is empty, the
    // other two because role 3 lacks the permissions.
    for (const char* key : {"block", "country", "ebook"})
        EXPECT_FALSE(shown(QStringLiteral("mineEntry_") + key)) << key;
    // No gap where a gated row waits.
    EXPECT_EQ(item(QStringLiteral("mineEntry_logout"))->mapToScene({0, 0}).y() -
                  item(QStringLiteral("mineEntry_cache"))->mapToScene({0, 0}).y(),
              60);
    shoot(QStringLiteral("mine-phone-member"));
}

TEST_F(MineViewTest, PasswordAndCacheDialogs)
{
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(click(QStringLiteral("mineEntryTap_password")));
    harness->settle();
    ASSERT_TRUE(shown(QStringLiteral("mineDialogField")));
    ASSERT_TRUE(harness->typeText(QStringLiteral("mineDialogField"), QStringLiteral("secret")));
    QQuickItem* field = item(QStringLiteral("mineDialogField"));
    // The field masks its input: six letters in "secret" give six bullets, while the typed text
    // stays in the `text` property.
    EXPECT_EQ(field->property("displayText").toString(), QString(6, QChar(0x2022)));
    shoot(QStringLiteral("mine-dialog-old-password"));
    ASSERT_TRUE(click(QStringLiteral("mineDialogOk")));
    ASSERT_TRUE(waitUntil([&] { return AppToast::instance().current() != nullptr; }));
    EXPECT_EQ(AppToast::instance().current()->property("message").toString(), "Wrong password!");
    harness->settle();
    // A wrong password closes the dialog instead of leaving it open for another try, so the next
    // attempt starts from the entry again.
    EXPECT_FALSE(shown(QStringLiteral("mineDialogField")));

    // The right one: the new password's dialog follows at once, empty.
    ASSERT_TRUE(click(QStringLiteral("mineEntryTap_password")));
    harness->settle();
    ASSERT_TRUE(harness->typeText(QStringLiteral("mineDialogField"), QStringLiteral("pw")));
    ASSERT_TRUE(click(QStringLiteral("mineDialogOk")));
    harness->settle();
    ASSERT_TRUE(shown(QStringLiteral("mineDialogField")));
    // Both password dialogs use the same field name, so finding the field does not tell which one
    // is open. The title in the page's state does.
    auto* state = qvariant_cast<MinePageState*>(harness->root()->property("state"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->dialogTitle(), "New Password");
    // The "pw" typed into the first dialog must not be carried over into the second.
    EXPECT_EQ(item(QStringLiteral("mineDialogField"))->property("text").toString(), "");
    EXPECT_EQ(item(QStringLiteral("mineDialogField"))->property("placeholderText").toString(), "Enter new password");
    ASSERT_TRUE(harness->typeText(QStringLiteral("mineDialogField"), QStringLiteral("new 1")));
    shoot(QStringLiteral("mine-dialog-new-password"));
    ASSERT_TRUE(click(QStringLiteral("mineDialogOk")));
    // The fakes are coroutines started by the tap, so both records are awaited before the list is
    // compared. The order matters: the password is changed first and the log-out follows, and the
    // space in "new 1" survives.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (QStringList{"changePassword new 1", "logout"}));
    calls.clear();
    harness->settle();

    ASSERT_TRUE(click(QStringLiteral("mineEntryTap_cache")));
    // The dialog can open only once the size is known, and that comes from a coroutine, hence a
    // wait instead of a direct check.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("mineDialogText")); }));
    EXPECT_EQ(textOf(QStringLiteral("mineDialogText")),
              "Images and videos will reload after clearing cache\nCurrent usage: 5.0 MB");
    EXPECT_FALSE(shown(QStringLiteral("mineDialogField")));
    shoot(QStringLiteral("mine-dialog-clear-cache"));
    ASSERT_TRUE(click(QStringLiteral("mineDialogOk")));
    // Compares the message and not just the presence of a toast, as the "Wrong password!" toast
    // from earlier could still be current.
    ASSERT_TRUE(waitUntil([&] {
        return AppToast::instance().current() &&
               AppToast::instance().current()->property("message").toString() == "Cache cleared";
    }));
    EXPECT_EQ(calls, QStringList{"clearCaches"});
    shoot(QStringLiteral("mine-toast-cache-cleared"));

    // Cancelled: nothing happens.
    ASSERT_TRUE(click(QStringLiteral("mineEntryTap_cache")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("mineDialogCancel")); }));
    ASSERT_TRUE(click(QStringLiteral("mineDialogCancel")));
    harness->settle();
    // Still the one entry from the confirmed run; a second "clearCaches" would mean that Cancel
    // had cleared as well.
    EXPECT_EQ(calls, QStringList{"clearCaches"});
}

// The log-out question in the app's dialog look: a white ground with the title above the text, Cancel as a text
// button and OK filled in the app's blue (the style's grey panel with framed buttons stood apart from the rest).
TEST_F(MineViewTest, TheConfirmationLooksLikeTheAppsOtherDialogs)
{
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(click(QStringLiteral("mineEntryTap_logout")));
    harness->settle();
    ASSERT_TRUE(shown(QStringLiteral("mineDialogText")));
    EXPECT_EQ(textOf(QStringLiteral("mineDialogTitle")), "Confirm Log Out");
    EXPECT_EQ(textOf(QStringLiteral("mineDialogText")), "Log out?");
    QQuickItem* title = item(QStringLiteral("mineDialogTitle"));
    ASSERT_NE(title, nullptr);
    // The shared check takes the title, the text, the Cancel button and the OK button in that
    // order, and needs the dialog open and settled.
    expectAppDialogLook(*harness, title, item(QStringLiteral("mineDialogText")),
                        item(QStringLiteral("mineDialogCancel")), item(QStringLiteral("mineDialogOk")));
    shoot(QStringLiteral("mine-dialog-logout"));
    ASSERT_TRUE(click(QStringLiteral("mineDialogCancel")));
    harness->settle();
    EXPECT_FALSE(shown(QStringLiteral("mineDialogText")));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MineViewTest, DesktopPaneFromNineHundredPixels)
{
    blocked = {QStringLiteral("bob")};
    // Width alone does not bring up the pane; the build must allow the desktop layout too.
    const bool desktop = DesktopLayoutRules::usesDesktopLayout();
    ASSERT_NE(load(QSize(1100, 760)), nullptr);
    if (!desktop) {
        // The phone-style build keeps the entry list at any width.
        EXPECT_TRUE(shown(QStringLiteral("minePhoneLayout")));
        return;
    }
    ASSERT_TRUE(shown(QStringLiteral("mineDesktopPane")));
    EXPECT_EQ(item(QStringLiteral("mineSectionList"))->width(), 200);
    EXPECT_TRUE(shown(QStringLiteral("tvRulePage")));
    // The rules page is the pane's first section, so there is nothing to go back to and its back
    // control stays hidden.
    EXPECT_FALSE(shown(QStringLiteral("tvRuleBack")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("mineSection_ebook")); }, 5000));
    shoot(QStringLiteral("mine-desktop-rules"));

    ASSERT_TRUE(click(QStringLiteral("mineSectionTap_settings")));
    harness->settle();
    ASSERT_TRUE(shown(QStringLiteral("mineSettingsContent")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("mineTile_country")); }, 5000));
    EXPECT_EQ(textOf(QStringLiteral("mineTileSecond_country")), "中国");
    // Content 1100 - 200 - 6 wide: tiles of 170 in rows of three, 10 apart.
    EXPECT_EQ(item(QStringLiteral("mineTileSlot_password"))->width(), 170);
    // The cache tile is the direct neighbour: one tile of 170 plus the gap of 10.
    EXPECT_EQ(item(QStringLiteral("mineTileSlot_cache"))->x() - item(QStringLiteral("mineTileSlot_password"))->x(),
              180);
    // The blocked member adds a tile ahead of this one, which pushes it into the second row at
    // 114. Without that tile it ends the first row, at 360, as the 900-wide test expects.
    EXPECT_EQ(item(QStringLiteral("mineTileSlot_country"))->y(), 114);
    shoot(QStringLiteral("mine-desktop-settings"));

    // A tile's page stays inside the pane.
    ASSERT_TRUE(click(QStringLiteral("mineTileTap_block")));
    // The page can already be laid out while it slides in, so the navigator must also have come to
    // rest. It is looked up anew on each poll.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* navigator = item(QStringLiteral("desktopPaneNavigator"));
        return shown(QStringLiteral("blockListPage")) && navigator && !navigator->property("busy").toBool();
    }));
    EXPECT_TRUE(shown(QStringLiteral("mineSectionList")));
    shoot(QStringLiteral("mine-desktop-block-list"));

    // Backing out: the pages slide inside the pane, so the section list still takes a tap meanwhile.
    QQuickItem* navigator = item(QStringLiteral("desktopPaneNavigator"));
    // `pop` belongs to the QML type, so it is called through an expression in the navigator's own
    // context. A failure is reported by `hasError` and not thrown, so it has to be checked.
    QQmlExpression back(qmlContext(navigator), navigator, QStringLiteral("pop()"));
    back.evaluate();
    ASSERT_FALSE(back.hasError()) << back.error().toString().toStdString();
    // Proves that the slide is still running when the next tap lands; otherwise the test would
    // pass without covering a tap during the movement.
    ASSERT_TRUE(navigator->property("busy").toBool());
    ASSERT_TRUE(click(QStringLiteral("mineSectionTap_video")));
    harness->settle();
    EXPECT_TRUE(shown(QStringLiteral("videoManagePage")));
    EXPECT_EQ(textOf(QStringLiteral("videoManageTitle")), "My Videos");
    EXPECT_FALSE(shown(QStringLiteral("blockListPage")));
    shoot(QStringLiteral("mine-desktop-video"));
}

TEST_F(MineViewTest, ExactlyNineHundredWideIsDesktopAndTheGatedTileKeepsItsSlot)
{
    roleId = QStringLiteral("3");
    ASSERT_NE(load(QSize(900, 700)), nullptr);
    if (!DesktopLayoutRules::usesDesktopLayout()) {
        EXPECT_TRUE(shown(QStringLiteral("minePhoneLayout")));
        return;
    }
    ASSERT_TRUE(shown(QStringLiteral("mineDesktopPane")));
    ASSERT_TRUE(click(QStringLiteral("mineSectionTap_settings")));
    // The hidden tile says something only after the permission request has gone out.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 1; }, 5000));
    harness->settle();
    // 832 available, list 200: content 626, tiles (626 - 20) / 3 = 202 -> 170.
    EXPECT_FALSE(shown(QStringLiteral("mineTile_country")));
    // Unlike the phone list, which closes up, the grid keeps the place of a gated tile so that the
    // tiles after it do not move when the gate opens.
    EXPECT_TRUE(item(QStringLiteral("mineTileSlot_country"))->isVisible());
    // The third column starts at 2 * (170 + 10) = 360, and the log-out tile therefore opens the
    // second row at x 0.
    EXPECT_EQ(item(QStringLiteral("mineTileSlot_country"))->x(), 360);
    EXPECT_EQ(item(QStringLiteral("mineTileSlot_logout"))->x(), 0);
    EXPECT_EQ(item(QStringLiteral("mineTileSlot_logout"))->y(), 114);
    shoot(QStringLiteral("mine-desktop-900-member"));

    // One pixel less switches the same page back to the entry list without a reload, which fixes
    // 900 as the first desktop width.
    harness->window()->resize(899, 700);
    harness->settle();
    EXPECT_TRUE(shown(QStringLiteral("minePhoneLayout")));
}

TEST_F(MineViewTest, HouseRulesInBothLanguages)
{
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
        SCOPED_TRACE(lang.toStdString());
        // Set before `load`, so that the page is created in the language under test. The trace
        // above names that language in a failure.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(lang)));
        ASSERT_NE(load(QSize(450, 845), QStringLiteral("TvRulePage")), nullptr);
        EXPECT_EQ(textOf(QStringLiteral("tvRuleTitle")), AppStrings::rules());
        QQuickItem* list = item(QStringLiteral("tvRuleList"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->property("count").toInt(), 15);
        QQuickItem* panel = item(QStringLiteral("tvRulePanel"));
        EXPECT_EQ(panel->x(), 24);
        EXPECT_EQ(panel->y(), 64);
        // 24 on either side leaves 402; the height below comes to 639.
        EXPECT_EQ(panel->width(), 450 - 48);
        EXPECT_EQ(panel->height(), 845 - 52 - 64 - 90);
        QQuickItem* rule5 = item(QStringLiteral("tvRuleText_5"));
        ASSERT_NE(rule5, nullptr);
        // Item names count from 1 and the list from 0, so "tvRuleText_5" belongs to index 4.
        EXPECT_EQ(rule5->property("text").toString(), AppStrings::houseRules().at(4));
        // This rule is long enough to need more than two lines, which makes it a good probe for
        // wrapping: it must grow in height and not be cut off.
        EXPECT_GT(rule5->property("lineCount").toInt(), 2);
        EXPECT_FALSE(rule5->property("truncated").toBool());
        EXPECT_LE(rule5->width(), list->width() - 32);
        EXPECT_EQ(rule5->property("font").value<QFont>().pixelSize(), 15);
        shoot("tv-rules-top-" + lang);

        // The rest of the list is reached by scrolling.
        EXPECT_GT(list->property("contentHeight").toReal(), list->height());
        // Qt item views create delegates near the visible part, so the last rule may not exist
        // until the view has moved. The method is called by name because the view's C++ class is
        // not public.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        harness->settle();
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tvRule_15")); }));
        shoot("tv-rules-end-" + lang);
    }
}

} // namespace
