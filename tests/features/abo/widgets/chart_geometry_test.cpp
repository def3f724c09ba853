#include "features/abo/widgets/chart_geometry.h"

#include <gtest/gtest.h>

using namespace ChartGeometry;

TEST(ChartGeometryTest, RingValueRatioTextAndSweep)
{
    const struct {
        const char* value;
        double ratio;
        const char* text;
        double sweep;
    } cases[] = {
        {"abc", 0, "0.0%", 0},
        {"-5", 0, "-5.0%", 0},
        {"100", 1, "100.0%", 360},
        {"250", 1, "250.0%", 360},
        {"33.333", 0.33333, "33.3%", 119.9988},
        {"72", 0.72, "72.0%", 259.2},
        {"85.5", 0.855, "85.5%", 307.8},
        {"", 0, "0.0%", 0},
        {" 50 ", 0.5, "50.0%", 180},
        {"inf", 0, "0.0%", 0},
        {"nan", 0, "0.0%", 0},
        {"1e400", 0, "0.0%", 0},
        {"-1e400", 0, "0.0%", 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ratio(c.value), c.ratio, 1e-9) << c.value;
        EXPECT_EQ(displayValue(c.value), c.text) << c.value;
        EXPECT_NEAR(sweepDegrees(ratio(c.value)), c.sweep, 1e-6) << c.value;
    }
}

TEST(ChartGeometryTest, RingStrokesAroundTheSquareUnclipped)
{
    const Ring ringChart = ring(QPointF(10, 20), 90, kRingStroke);
    EXPECT_EQ(ringChart.centre, QPointF(55, 65));
    EXPECT_DOUBLE_EQ(ringChart.trackRadius, 45);
    EXPECT_NEAR(ringChart.arcRadius, 46.08, 1e-9);
    EXPECT_NEAR(ringChart.strokeWidth, 5.04, 1e-9);
    EXPECT_NEAR(ringOverflow(90, kRingStroke), 3.6, 1e-9); // the arc's outer edge 4 % of the side out
    EXPECT_NEAR(ring({}, 42, kLoopRingStroke).strokeWidth, 2.31, 1e-9);
}

TEST(ChartGeometryTest, CurvePointsGridAndLabelSlots)
{
    const double w = 400;
    const double h = 300;
    EXPECT_DOUBLE_EQ(gridLineY(0, h), 294);
    EXPECT_DOUBLE_EQ(gridLineY(2, h), 151);
    EXPECT_DOUBLE_EQ(gridLineY(4, h), 8);

    const struct {
        QStringList values;
        QList<QPointF> points;
    } cases[] = {
        {{}, {}},
        {{"77"}, {{0, 294}}},
        {{"50", "50", "50"}, {{0, 294}, {200, 294}, {400, 294}}},
        {{"0", "100"}, {{0, 294}, {400, 8}}},
        {{"40", "60"}, {{0, 294}, {400, 8}}},
        {{"0", "150"}, {{0, 294}, {400, -135}}}, // above the top line, not clipped
        {{"", "x", "30"}, {{0, 294}, {200, 294}, {400, 8}}},
        {{"10", "20", "30", "40", "50"}, {{0, 294}, {100, 222.5}, {200, 151}, {300, 79.5}, {400, 8}}},
        {{"inf", "1e400", "50"}, {{0, 294}, {200, 294}, {400, 8}}},
    };
    for (const auto& c : cases) {
        const QList<QPointF> points = curvePoints(numbers(c.values), w, h);
        ASSERT_EQ(points.size(), c.points.size()) << c.values.join(',').toStdString();
        for (qsizetype i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.points[i].x(), 1e-9) << c.values.join(',').toStdString() << " #" << i;
            EXPECT_NEAR(points[i].y(), c.points[i].y(), 1e-9) << c.values.join(',').toStdString() << " #" << i;
        }
    }
    // Three x labels sit in three equal slots, not on the points.
    EXPECT_NEAR(labelCentre(0, 3, w), w / 6, 1e-9);
    EXPECT_NEAR(labelCentre(1, 3, w), w / 2, 1e-9);
    EXPECT_NEAR(labelCentre(2, 3, w), 5 * w / 6, 1e-9);
}
