/*
 * Checks the limits of the list's width, both as single calculations and in a SplitPaneState that
 * keeps a stored width while showing a narrower one, and the window width from which the desktop
 * layout applies.
 */
#include "features/main/desktop_layout.h"

#include <gtest/gtest.h>

namespace {

struct WidthCase {
    qreal window;
    qreal stored;
    qreal max;
    qreal shown;
};

// Found by googletest through the namespace of WidthCase; it names the failing case in place of
// raw bytes.
void PrintTo(const WidthCase& c, std::ostream* os) { *os << "W=" << c.window << " stored=" << c.stored; }

class ListWidthRuleTest : public ::testing::TestWithParam<WidthCase> {};

} // namespace

TEST_P(ListWidthRuleTest, LimitsTheListBesideTheRailAndTheDetailPane)
{
    const WidthCase& c = GetParam();
    EXPECT_EQ(DesktopLayout::maxListWidth(c.window), c.max);
    EXPECT_EQ(DesktopLayout::shownListWidth(c.stored, c.window), c.shown);
}

// The maxima follow window - 488, held between 150 and 420: 900 gives 412, 639 gives 151, and 600
// would give 112 but stops at 150. The shown width is the stored one held between 150 and that
// maximum.
INSTANTIATE_TEST_SUITE_P(Widths, ListWidthRuleTest,
                         ::testing::Values(WidthCase{1180, 296, 420, 296}, WidthCase{1180, 500, 420, 420},
                                           WidthCase{900, 296, 412, 296}, WidthCase{900, 412, 412, 412},
                                           WidthCase{700, 296, 212, 212}, WidthCase{600, 296, 150, 150},
                                           WidthCase{400, 296, 150, 150}, WidthCase{1180, 100, 420, 150},
                                           WidthCase{638, 296, 150, 150}, WidthCase{639, 296, 151, 151}));

TEST(ListWidthRuleTest, DragsStopAtTheLimits)
{
    EXPECT_EQ(DesktopLayout::draggedListWidth(296, -1000, 1180), 150);
    EXPECT_EQ(DesktopLayout::draggedListWidth(296, 1000, 1180), 420);
    EXPECT_EQ(DesktopLayout::draggedListWidth(296, 10, 1180), 306);
    // A narrowed list is dragged from what it shows, not from what is stored.
    EXPECT_EQ(DesktopLayout::draggedListWidth(296, 10, 700), 212);
    // At 700 the list shows 212, so 212 - 12 = 200; a drag from the stored 296 would give 284,
    // capped to 212.
    EXPECT_EQ(DesktopLayout::draggedListWidth(296, -12, 700), 200);
}

TEST(ListWidthRuleTest, TheStoredWidthComesBackWhenTheWindowGrows)
{
    SplitPaneState pane;
    pane.setWindowWidth(1180);
    EXPECT_EQ(pane.shownWidth(), 296);
    pane.setWindowWidth(700);
    EXPECT_EQ(pane.shownWidth(), 212);
    // Narrowing the window leaves the stored width alone; the drag below changes it, 296 - 46 =
    // 250.
    EXPECT_EQ(pane.storedWidth(), 296);
    pane.setWindowWidth(1180);
    EXPECT_EQ(pane.shownWidth(), 296);
    pane.drag(-46);
    EXPECT_EQ(pane.storedWidth(), 250);
}

TEST(DesktopLayoutTest, AppliesFromNineHundredPixelsForTheDesktopStyleOnly)
{
    EXPECT_FALSE(DesktopLayout::applies(true, 899));
    EXPECT_TRUE(DesktopLayout::applies(true, 900));
    EXPECT_TRUE(DesktopLayout::applies(true, 1180));
    EXPECT_FALSE(DesktopLayout::applies(false, 1180));
}
