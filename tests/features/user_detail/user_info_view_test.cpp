/*
 * Shows another member's page in a narrow and a wide window and works it with real mouse and key
 * events. The narrow page offers its actions in a list with block and report dialogs, the wide one
 * shows sections as tiles. Tests wait for the load to end and the scene to settle before they
 * click, then read the outcome from the items, the state, the router and the lists the fakes fill.
 */
#include "core/l10n/app_strings.h"
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "features/main/app_wiring.h"
#include "features/user_detail/user_info_page_state.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/dialog_look.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Another member's page offscreen over scripted records and permissions, at a phone and a wide window size.
struct UserInfoViewTest : ::testing::TestWithParam<QSize> {
    FakeClock clock;
    AccountFixture account;
    std::unique_ptr<QmlHarness> harness;
    AppRouter* router = nullptr;
    // Written by the block fake and read by isBlocked, so a confirmed block is seen by the page
    // through the same service it would ask.
    QStringList blocked;
    QStringList steps;

    void SetUp() override
    {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        harness = std::make_unique<QmlHarness>(GetParam());
        router = AppRouter::installOn(harness->engine(), {[] { return true; }, {}});
        AppWiring wiring;
        UserInfoServices& s = wiring.userInfo;
        s.fetchProfile = [](QString username) -> QCoro::Task<MemberProfile> {
            MemberProfile p;
            // The requested name is echoed back, because the state treats a profile without one as
            // a failed parse.
            p.user.username = username;
            p.user.nickname = QStringLiteral("Bobby");
            p.user.score = 42;
            p.user.born = QStringLiteral("1990-05-04");
            p.info.intro = QStringLiteral("I walk every morning along the river.");
            co_return p;
        };
        s.canChat = [](QString) -> QCoro::Task<bool> { co_return true; };
        s.canSee = [](QString, QString, QString key) -> QCoro::Task<bool> {
            // Happy and goal become usable tiles and story stays faded, which gives the wide test
            // one of each kind to click.
            co_return key == QLatin1String("info") || key == QLatin1String("happy") || key == QLatin1String("goal");
        };
        s.isBlocked = [this](QString name) { return blocked.contains(name); };
        s.block = keptFake([this](QString name) -> QCoro::Task<> {
            blocked << name;
            co_return;
        });
        s.deleteConversation = keptFake([this](QString name) -> QCoro::Task<> {
            steps << "delete " + name;
            co_return;
        });
        // The same limit as in wide() below; the two must change together or the tests expect the
        // other layout.
        s.desktopWide = [](int width) { return width >= 900; };
        AppWiring::install(harness->engine(), wiring);
    }
    // The lists are declared after the harness and would be destroyed before it, so the page is
    // taken down here while the fakes can still reach them.
    void TearDown() override { harness.reset(); }

    QQuickItem* item(const QString& name) { return harness->findInWindow(name); }
    // The colour a bar button's glyph is drawn in.
    QColor glyphColour(const QString& name)
    {
        QQuickItem* button = item(name);
        QQuickItem* glyph = button ? button->property("contentItem").value<QQuickItem*>() : nullptr;
        return glyph ? glyph->property("color").value<QColor>() : QColor();
    }
    // Usable only after a page was loaded, since it reads the root item's property and callers use
    // the result without a null check.
    UserInfoPageState* state() { return harness->root()->property("state").value<UserInfoPageState*>(); }
    bool wide() const { return GetParam().width() >= 900; }
};

TEST_P(UserInfoViewTest, ShowsTheMemberAndBlocksAfterConfirmation)
{
    ASSERT_NE(harness->loadType(QStringLiteral("UserInfoPage"), {{"username", "bob"}, {"chatName", "walkers"}}),
              nullptr);
    ASSERT_TRUE(waitUntil([&] { return !state()->loading(); }));
    harness->settle();
    EXPECT_EQ(item("userInfoTitle")->property("text").toString(), QStringLiteral("Bobby"));
    EXPECT_EQ(item("userInfoValue_3")->property("text").toString(), QStringLiteral("1990-05-04"));
    // The menu button and the section grid stand in for each other: exactly one is visible at
    // either size.
    EXPECT_EQ(item("userInfoMenu")->isVisible(), !wide());
    EXPECT_EQ(item("userInfoSectionGrid")->isVisible(), wide());
    // Bar glyphs in the bar's own colour, not the style's dark button text.
    EXPECT_EQ(glyphColour("userInfoBack"), AppTheme::appBarForeground());
    if (!wide()) {
        EXPECT_EQ(glyphColour("userInfoMenu"), AppTheme::appBarForeground());
    }
    // Under the pointer the chat bubble stays in sight: a light veil, not an opaque panel over the bar.
    QQuickItem* chat = item("userInfoChat");
    // The offscreen platform turns hover effects off; a desktop's pointer has them.
    chat->setProperty("hoverEnabled", true);
    // The bubble's centre is mapped from item to scene coordinates, because the mouse event is
    // placed relative to the window.
    QTest::mouseMove(harness->window(), chat->mapToScene(QPointF(chat->width() / 2, chat->height() / 2)).toPoint());
    harness->settle();
    // Checked first, since a low opacity without hover would say nothing about the veil.
    ASSERT_TRUE(chat->property("hovered").toBool());
    EXPECT_LT(chat->property("background").value<QQuickItem*>()->opacity(), 0.5);
    // Moves the pointer off the bubble so the grabbed picture shows the bar without the hover
    // veil.
    QTest::mouseMove(harness->window(), QPoint(5, 300));
    harness->settle();
    EXPECT_FALSE(harness->grabTo(wide() ? QStringLiteral("user-info-wide") : QStringLiteral("user-info")).isEmpty());

    if (wide()) {
        // An enabled tile opens its section; a faded one does nothing.
        const int before = router->depth();
        // Story is refused by the permission fake, so the click lands but the router's depth must
        // not change.
        ASSERT_TRUE(harness->clickItem(item("userInfoTile_story")));
        harness->settle();
        EXPECT_EQ(router->depth(), before);
        ASSERT_TRUE(harness->clickItem(item("userInfoTile_happy")));
        ASSERT_TRUE(waitUntil([&] { return router->depth() == before + 1; }));
        // The chat the member was reached through travels on to the section, so its permissions
        // can follow the same chat.
        EXPECT_EQ(router->stack().last().location, QStringLiteral("/user-happy/bob?chatName=walkers"));
        // The rest uses the list of the narrow layout.
        return;
    }

    QQuickItem* list = item("userInfoList");
    // Scrolls to the very end, as the block row must be inside the window to be clicked. Content
    // 1500 high in a list of 800 would give an offset of 700.
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    harness->settle();
    ASSERT_TRUE(harness->clickItem(item("userInfoBlock")));
    harness->settle();
    // A lookup that finds nothing gives null, so existence is asserted before visibility is read.
    ASSERT_NE(item("userInfoBlockConfirm"), nullptr);
    ASSERT_TRUE(item("userInfoBlockConfirm")->isVisible());
    expectAppDialogLook(*harness, item("userInfoBlockTitle"), item("userInfoBlockText"), item("userInfoBlockCancel"),
                        item("userInfoBlockConfirm"));
    EXPECT_FALSE(harness->grabTo(QStringLiteral("user-info-block-dialog")).isEmpty());
    ASSERT_TRUE(harness->clickItem(item("userInfoBlockConfirm")));
    // Confirming starts an asynchronous block, so the state is polled instead of read right after
    // the click.
    ASSERT_TRUE(waitUntil([&] { return state()->blocked(); }));
    harness->settle();
    // Only the conversation delete is logged in this fixture; the block itself shows in the state.
    EXPECT_EQ(steps, QStringList{"delete bob"});
    // The same row now offers the reverse action.
    EXPECT_TRUE(item("userInfoBlock")->property("text").toString().contains(AppStrings::unblockUser()));
}

// Escape closes the report and the block dialog, and neither does anything.
TEST_P(UserInfoViewTest, EscapeClosesEachDialogWithoutAnAnswer)
{
    if (wide())
        GTEST_SKIP() << "the wide page opens its sections as tiles; the dialogs are the phone list's";
    ASSERT_NE(harness->loadType(QStringLiteral("UserInfoPage"), {{"username", "bob"}, {"chatName", "walkers"}}),
              nullptr);
    ASSERT_TRUE(waitUntil([&] { return !state()->loading(); }));
    harness->settle();
    QQuickItem* list = item("userInfoList");
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    harness->settle();
    // Pairs the row to click with an item whose visibility tells whether its dialog is open.
    const struct {
        const char* button;
        const char* shown; // an item of the dialog
    } cases[] = {
        {"userInfoReport", "reportReason_0"},
        {"userInfoBlock", "userInfoBlockConfirm"},
    };
    for (const auto& c : cases) {
        const QString shown = QString::fromLatin1(c.shown);
        ASSERT_TRUE(harness->clickItem(item(QString::fromLatin1(c.button)))) << c.button;
        // The item is looked up afresh on each poll, as it may not exist until the dialog opens.
        ASSERT_TRUE(waitUntil([&] { return item(shown) && item(shown)->isVisible(); })) << c.shown;
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        // Closed means either hidden or gone from the window, so the check holds whether or not
        // the dialog's items are kept.
        ASSERT_TRUE(waitUntil([&] { return !item(shown) || !item(shown)->isVisible(); })) << c.shown;
        harness->settle();
    }
    // Checked after both dialogs: the state, the block list and the delete log are all untouched.
    EXPECT_FALSE(state()->blocked());
    EXPECT_TRUE(blocked.isEmpty());
    EXPECT_TRUE(steps.isEmpty());
}

// 450 is below the 900 limit and 1180 above it, so each test runs once per layout, and the dialog
// test skips itself on the second.
INSTANTIATE_TEST_SUITE_P(Sizes, UserInfoViewTest, ::testing::Values(QSize(450, 845), QSize(1180, 820)));

} // namespace
