/*
 * Checks how the layout variant of the build becomes a UI style, and how that style and the
 * platform together decide on the desktop layout. Variant text is mapped to a style, the
 * controller reports the style of the running build, and QML has to see the same values as C++.
 * Expectations that depend on the build either branch on the variant or compare with
 * DesktopVariant, so the tests hold for a desktop and for an "s" build.
 */
#include "core/l10n/ui_style_controller.h"

#include "core/config/build_variant.h"
#include "core/l10n/desktop_variant.h"
#include "support/qml_harness.h"

#include <gtest/gtest.h>

TEST(UiStyleTest, OnlyTheVariantSInAnyCaseGivesThePhoneStyle)
{
    // Apart from case the match is exact: "s " with its trailing blank, the empty text and the
    // unknown "w" all give Desktop.
    const struct {
        const char* variant;
        DesktopUiStyle style;
    } cases[] = {
        {"s", DesktopUiStyle::Phone},  {"S", DesktopUiStyle::Phone},    {"desktop", DesktopUiStyle::Desktop},
        {"", DesktopUiStyle::Desktop}, {"s ", DesktopUiStyle::Desktop}, {"w", DesktopUiStyle::Desktop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopVariant::styleOf(QString::fromLatin1(c.variant)), c.style) << c.variant;
}

TEST(UiStyleTest, TheStyleReflectsTheBuildOption)
{
    UiStyleController controller(nullptr);
    // The variant is fixed when building, so one run covers one branch; the other needs a build
    // with the other option.
    if (BuildVariant::layoutVariant() == QLatin1String("desktop")) {
        EXPECT_EQ(controller.style(), DesktopUiStyle::Desktop);
        EXPECT_FALSE(DesktopVariant::isWindowsSBuild());
        EXPECT_TRUE(controller.usesDesktopLayout()); // the tests run on desktop Linux
    } else {
        EXPECT_EQ(controller.style(), DesktopUiStyle::Phone);
        EXPECT_EQ(DesktopVariant::variant(), QStringLiteral("s"));
        EXPECT_TRUE(DesktopVariant::isWindowsSBuild());
        EXPECT_FALSE(controller.usesDesktopLayout());
    }
    // Loading the preferences must leave the style equal to the one of the build.
    controller.loadFromPrefs();
    EXPECT_EQ(controller.style(), DesktopVariant::style());
}

TEST(UiStyleTest, TheDesktopLayoutNeedsBothTheDesktopStyleAndADesktopPlatform)
{
    // This overload takes the platform as a flag, so the case of a platform that is not a desktop
    // can be checked on a desktop.
    EXPECT_TRUE(UiStyleController::usesDesktopLayout(DesktopUiStyle::Desktop, true));
    EXPECT_FALSE(UiStyleController::usesDesktopLayout(DesktopUiStyle::Desktop, false));
    EXPECT_FALSE(UiStyleController::usesDesktopLayout(DesktopUiStyle::Phone, true));
    EXPECT_EQ(toString(DesktopUiStyle::Phone), QStringLiteral("DesktopUiStyle.phone"));
    EXPECT_EQ(toString(DesktopUiStyle::Desktop), QStringLiteral("DesktopUiStyle.desktop"));
}

TEST(UiStyleTest, QmlSeesTheSameStyle)
{
    QmlHarness harness;
    // The bindings are evaluated while loading, so the results can be read as plain properties of
    // the root item. Comparing them with the C++ values instead of constants keeps the test valid
    // for either variant.
    QQuickItem* root = harness.loadQml(R"(
import QtQuick
import Marlowfen
Item {
    property bool phone: UiStyleController.style === DesktopUiStyle.Phone
    property bool desktopLayout: UiStyleController.usesDesktopLayout
    property bool sBuild: DesktopVariant.isWindowsSBuild
})");
    // The assertion ends the test on a load failure, because the lines after it dereference root.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("phone").toBool(), DesktopVariant::style() == DesktopUiStyle::Phone);
    EXPECT_EQ(root->property("desktopLayout").toBool(), UiStyleController::instance()->usesDesktopLayout());
    EXPECT_EQ(root->property("sBuild").toBool(), DesktopVariant::isWindowsSBuild());
}
