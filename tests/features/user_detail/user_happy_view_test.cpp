/*
 * Renders the happiness page in an offscreen QML harness and compares its items with a dashboard
 * map. SetUp installs the router and the fake services on the engine before any page exists. A
 * test then fills the map, loads the page, lets it settle and looks items up by name.
 */
#include "core/l10n/app_strings.h"
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "features/main/app_wiring.h"
#include "features/user_detail/user_happy_page_state.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"

#include <gtest/gtest.h>

namespace {

// The member happiness page offscreen over a scripted dashboard.
struct UserHappyViewTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    std::unique_ptr<QmlHarness> harness;
    // The wiring sets no change listener, so a test fills this before it loads the page.
    QVariantMap board;
    QStringList loaded;

    void SetUp() override
    {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        harness = std::make_unique<QmlHarness>(QSize(450, 845));
        AppRouter::installOn(harness->engine(), {[] { return true; }, {}});
        AppWiring wiring;
        wiring.userHappy.loadDashboard = keptFake([this](QString username) -> QCoro::Task<> {
            loaded << username;
            co_return;
        });
        wiring.userHappy.dashboardView = [this](QString) { return board; };
        // Captures nothing, so unlike the load fake it has no fixture state to keep alive while a
        // call runs.
        wiring.userHappy.canSee = [](QString, QString, QString key) -> QCoro::Task<bool> {
            co_return key != QLatin1String("todo");
        };
        AppWiring::install(harness->engine(), wiring);
    }
    // Members are destroyed in reverse order, so board and loaded would go before the harness.
    // Resetting it here ends the QML side while everything the fakes refer to still exists.
    void TearDown() override { harness.reset(); }

    QQuickItem* item(const QString& name) { return harness->findInWindow(name); }
    // The colour a bar button's glyph is drawn in.
    QColor glyphColour(const QString& name)
    {
        // A missing button or glyph yields an invalid colour, so the test reports a mismatch
        // instead of following a null pointer.
        QQuickItem* button = item(name);
        QQuickItem* glyph = button ? button->property("contentItem").value<QQuickItem*>() : nullptr;
        return glyph ? glyph->property("color").value<QColor>() : QColor();
    }
};

TEST_F(UserHappyViewTest, RingsAndCurvesShowTheirOwnDimensions)
{
    // Distinct values per dimension, so a ring or curve bound to the wrong one shows.
    const QStringList keys{"value", "meaning", "efficiency", "person", "family", "friend", "money", "help", "hobby"};
    QVariantMap latest;
    QVariantList series;
    // The first key, "value", gets 10 and the series point {0, 10}; the last, "hobby", gets 90 and
    // {8, 90}. The index inside each point also tells the curves apart.
    for (int i = 0; i < keys.size(); ++i) {
        latest.insert(keys[i], QString::number(10 * (i + 1)));
        series << QStringList{QString::number(i), QString::number(10 * (i + 1))};
    }
    board = {{"hasLatest", true}, {"latest", latest}, {"series", series}, {"error", QString()}};
    ASSERT_NE(harness->loadType(QStringLiteral("UserHappyPage"), {{"username", "bob"}}), nullptr);
    harness->settle();
    // Equality with the whole list means one load for bob, not merely at least one.
    ASSERT_TRUE(waitUntil([&] { return loaded == QStringList{"bob"}; }));
    for (int i = 0; i < keys.size(); ++i) {
        QQuickItem* ring = item("userHappyRing_" + keys[i]);
        ASSERT_NE(ring, nullptr) << keys[i].toStdString();
        EXPECT_EQ(ring->property("value").toString(), QString::number(10 * (i + 1))) << keys[i].toStdString();
    }
    // The first series belongs to the index curve; the others carry their series index in the item
    // name, so userHappyCurve_1 shows the second series.
    EXPECT_EQ(item("userHappyIndexCurve")->property("values").toStringList(), (QStringList{"0", "10"}));
    EXPECT_EQ(item("userHappyCurve_1")->property("values").toStringList(), (QStringList{"1", "20"}));
    EXPECT_EQ(item("userHappyCurve_8")->property("values").toStringList(), (QStringList{"8", "90"}));
    EXPECT_FALSE(item("userHappyEmpty")->isVisible());
    // Bar glyphs in the bar's own colour, not the style's dark button text.
    EXPECT_EQ(glyphColour("userHappyBack"), AppTheme::appBarForeground());
    EXPECT_EQ(glyphColour("userHappyMenu"), AppTheme::appBarForeground());
    EXPECT_FALSE(harness->grabTo(QStringLiteral("user-happy")).isEmpty());
}

TEST_F(UserHappyViewTest, NoResultShowsOnlyTheEmptyText)
{
    // No result is not a failure: the error text is empty, so the error item has to stay hidden
    // while the empty text shows.
    board = {{"hasLatest", false}, {"latest", QVariantMap()}, {"series", QVariantList()}, {"error", QString()}};
    ASSERT_NE(harness->loadType(QStringLiteral("UserHappyPage"), {{"username", "bob"}}), nullptr);
    harness->settle();
    EXPECT_TRUE(item("userHappyEmpty")->isVisible());
    EXPECT_EQ(item("userHappyEmpty")->property("text").toString(), AppStrings::noHappyData());
    EXPECT_FALSE(item("userHappyError")->isVisible());
    EXPECT_FALSE(harness->grabTo(QStringLiteral("user-happy-empty")).isEmpty());
}

} // namespace
