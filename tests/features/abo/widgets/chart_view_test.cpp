/*
 * Loads the ring and curve charts as QML scenes, grabs the rendered window and checks single
 * pixels and the painters' paint counts. Sample positions are worked out in scene units from the
 * same geometry the charts use, then scaled to the grabbed image, which may have more pixels than
 * the scene has units. A scene has to be rendered by settle() or grab() before its pixels or
 * counts mean anything. The repaint tests take a count, change a property, grab again and compare.
 */
#include "features/abo/widgets/curve_painter.h"
#include "features/abo/widgets/ring_painter.h"

#include "support/qml_harness.h"

#include <QColor>
#include <QFont>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Red, green and blue each close to the expected colour.
bool near(QColor got, QColor want, int tolerance = 40)
{
    // The tolerance applies to each channel alone, so it leaves room for antialiased edges without
    // letting one channel be far off.
    return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

// The pixel at `degrees` clockwise from twelve o'clock on a circle around centre.
QColor at(const QImage& image, QPointF centre, double radius, double degrees)
{
    // Image y grows downwards, so the cosine is subtracted. At 0 degrees the point is straight
    // above the centre, and at 90 the sine is 1 and it lies to the right, at three o'clock.
    const double a = qDegreesToRadians(degrees);
    const QPoint p(qRound(centre.x() + radius * std::sin(a)), qRound(centre.y() - radius * std::cos(a)));
    return image.pixelColor(p);
}

// The grey background differs from the white track and from both arc colours, so a sample can't
// mistake one for another. The aliases let the tests reach each chart through the root object. The
// loop's label is too long on purpose, to test the fitting.
const QByteArray kRingScene = R"(
import QtQuick
import Marlowfen
Rectangle {
    width: 300; height: 200; color: "#808080"
    property alias chart: chart
    property alias loop: loop
    RingChart { id: chart; objectName: "chart"; x: 20; y: 20; width: 110; size: 90; value: "33.333"; color: "#FF0000"
                label: "Happiness Index" }
    LoopRing { id: loop; objectName: "loop"; x: 170; y: 20; width: 60; value: "85.5"; color: "#0000FF"
               label: "A label far wider than the sixty pixels it is given" }
}
)";

} // namespace

TEST(ChartViewTest, RingChartDrawsItsArcClockwiseFromTwelveAndIsNotClipped)
{
    QmlHarness harness(QSize(300, 200));
    QQuickItem* root = harness.loadQml(kRingScene);
    ASSERT_NE(root, nullptr);
    // The scene is given time to finish rendering before the grab that the samples are read from.
    harness.settle();
    const QImage image = harness.grab();
    harness.grabTo("ring-charts");
    QQuickItem* square = QmlHarness::findInTree(root, "ringSquare");
    ASSERT_NE(square, nullptr);
    // The chart is 110 wide but its square is 90, so the centre is taken from the square itself
    // and not from the chart.
    const QPointF centre = square->mapToScene(QPointF(45, 45));
    // This is the middle of the stroke, 46.08 from the centre. With a stroke of 5.04 the arc
    // covers about 43.6 to 48.6. The track sample at 44.5 is therefore within the arc's band, and
    // the sample at 47.5 is past the square's edge at 45 but still on the arc.
    const double arc = 45 + 0.012 * 90;
    const double scale = image.width() / 300.0;
    const QPointF c(centre.x() * scale, centre.y() * scale);
    // 33.333 % is 120 degrees: from twelve to four o'clock.
    for (double d : {3.0, 45.0, 90.0, 115.0})
        EXPECT_TRUE(near(at(image, c, arc * scale, d), Qt::red))
            << d << " " << at(image, c, arc * scale, d).name().toStdString();
    // The samples keep 10 degrees away from both ends of the arc, so its antialiased edges can't
    // decide the result.
    for (double d : {130.0, 180.0, 270.0, 350.0})
        EXPECT_FALSE(near(at(image, c, arc * scale, d), Qt::red)) << d;
    // The white track shows where there is no arc.
    EXPECT_TRUE(near(at(image, c, 44.5 * scale, 200), Qt::white, 60));
    // The arc stands out of the square above twelve o'clock: not clipped.
    EXPECT_TRUE(near(image.pixelColor(QPoint(qRound(c.x() + 2 * scale), qRound(c.y() - 47.5 * scale))), Qt::red));
    QQuickItem* value = QmlHarness::findInTree(root, "ringValue");
    EXPECT_EQ(value->property("text").toString(), "33.3%");
}

TEST(ChartViewTest, RingsRepaintOnlyForAChangedRatioOrColourAndLabelsShrinkToFit)
{
    QmlHarness harness(QSize(300, 200));
    QQuickItem* root = harness.loadQml(kRingScene);
    ASSERT_NE(root, nullptr);
    harness.settle();
    // The alias hands the chart over as a QObject, which has to be cast back to an item before the
    // tree below it can be searched.
    auto* chart = qobject_cast<QQuickItem*>(root->property("chart").value<QObject*>());
    auto* painter = qobject_cast<RingPainter*>(QmlHarness::findInTree(chart, "ringPainter"));
    ASSERT_NE(painter, nullptr);
    // How many paints the first display takes is left open, so later checks compare with this
    // number and not with a fixed one.
    const int painted = painter->paintCount();
    EXPECT_GE(painted, 1);
    // The text changes but the number does not, so the ratio stays at 0.33333 and no repaint may
    // follow. "abc" below turns the ratio into 0 and must cause one.
    chart->setProperty("value", "33.3330");
    harness.grab();
    EXPECT_EQ(painter->paintCount(), painted);
    chart->setProperty("value", "abc");
    harness.grab();
    EXPECT_GT(painter->paintCount(), painted);
    EXPECT_EQ(QmlHarness::findInTree(chart, "ringValue")->property("text").toString(), "0.0%");

    auto* loop = qobject_cast<QQuickItem*>(root->property("loop").value<QObject*>());
    QQuickItem* longLabel = QmlHarness::findInTree(loop, "ringLabel");
    EXPECT_LE(longLabel->width(), 60.0);
    EXPECT_EQ(longLabel->property("fontSizeMode").toInt(), 1 /* HorizontalFit */);
    // A short label keeps its natural width, below the chart's 110, and its full 14 pixel font. It
    // must not be stretched or shrunk.
    chart->setProperty("label", "Family");
    harness.grab();
    QQuickItem* shortLabel = QmlHarness::findInTree(chart, "ringLabel");
    EXPECT_LT(shortLabel->width(), 110.0);
    EXPECT_EQ(shortLabel->property("font").value<QFont>().pixelSize(), 14);
    auto* loopPainter = qobject_cast<RingPainter*>(QmlHarness::findInTree(loop, "ringPainter"));
    // Side 42 and factor 0.055 together give the loop ring's stroke of 2.31.
    EXPECT_DOUBLE_EQ(loopPainter->side(), 42);
    EXPECT_DOUBLE_EQ(loopPainter->strokeFactor(), 0.055);
}

TEST(ChartViewTest, CurveChartDrawsBoxGridPointsAndLineAndRepaintsOnlyOnChange)
{
    // The window is much taller than the chart, and the chart starts at y = 170, to leave room for
    // the point at 150 that rises above the box.
    QmlHarness harness(QSize(420, 480));
    QQuickItem* root = harness.loadQml(R"(
import QtQuick
import Marlowfen
Rectangle {
    width: 420; height: 480; color: "white"
    property alias chart: chart
    IndexCurveChart { id: chart; x: 10; y: 170; width: 400; height: 300; color: "#FF0000"
                      values: ["0", "150", "50", "50", "100"]; xLabels: ["a", "b", "c"] }
}
)");
    ASSERT_NE(root, nullptr);
    harness.settle();
    const QImage image = harness.grab();
    harness.grabTo("index-curve-chart");
    const double scale = image.width() / 420.0;
    // Takes scene units and scales them to image pixels, so the checks below can use the layout's
    // own numbers.
    const auto pixel = [&](double x, double y) {
        return image.pixelColor(QPoint(qRound(x * scale), qRound(y * scale)));
    };
    // Inner area: origin (16, 176), w = 388, h = 288.
    const double ox = 16;
    const double oy = 176;
    const double w = 388;
    const double h = 288;
    EXPECT_TRUE(near(pixel(12, 174), QColor("#AEE4F0"), 8));               // the box, inside its margin
    // This x lies between the second and third points, where the curve is close to the top line,
    // so nothing covers the base line here.
    EXPECT_TRUE(near(pixel(ox + 150, oy + h - 6), QColor("#02BBB7"), 50)); // the base line (antialiased)
    // Points: the first on the base line, the fifth (100) on the top line, the second (150) above the box, unclipped.
    EXPECT_TRUE(near(pixel(ox + 1, oy + h - 6), Qt::red));
    // One unit inside the right end, where the fifth point sits on the top line.
    EXPECT_TRUE(near(pixel(ox + w - 1, oy + 8), Qt::red));
    // This is 282 - 1.5 * 274 = -129, or y = 47 in the scene. The assert that follows makes sure
    // the sample really is above the chart's top edge at 170; otherwise it would say nothing about
    // clipping.
    const double over = (h - 6) - 1.5 * (h - 14);
    ASSERT_LT(oy + over, 170.0);
    EXPECT_TRUE(near(pixel(ox + w / 4, oy + over), Qt::red)) << pixel(ox + w / 4, oy + over).name().toStdString();
    // The polyline between the third and fourth points (both 50) runs at half height.
    EXPECT_TRUE(near(pixel(ox + 5 * w / 8, oy + (h - 6) - 0.5 * (h - 14)), Qt::red));

    auto* chart = qobject_cast<QQuickItem*>(root->property("chart").value<QObject*>());
    auto* painter = qobject_cast<CurvePainter*>(QmlHarness::findInTree(chart, "curvePainter"));
    ASSERT_NE(painter, nullptr);
    const int painted = painter->paintCount();
    // These are new lists with equal contents. The painter has to go by the values, not by the
    // fact that a property was set.
    chart->setProperty("values", QStringList{"0", "150", "50", "50", "100"});
    chart->setProperty("xLabels", QStringList{"a", "b", "c"});
    harness.grab();
    EXPECT_EQ(painter->paintCount(), painted);
    // Changing one value from 100 to 99 is enough to need a repaint.
    chart->setProperty("values", QStringList{"0", "150", "50", "50", "99"});
    harness.grab();
    EXPECT_GT(painter->paintCount(), painted);
}

TEST(ChartViewTest, AHiddenCurveIsPaintedOnlyOnceItShows)
{
    QmlHarness harness(QSize(420, 320));
    QQuickItem* root = harness.loadQml(R"(
import QtQuick
import Marlowfen
Rectangle {
    width: 420; height: 320; color: "white"
    property alias chart: chart
    IndexCurveChart { id: chart; x: 10; y: 10; width: 400; height: 300; visible: false
                      values: ["100", "100"]; xLabels: ["a", "b"] }
}
)");
    ASSERT_NE(root, nullptr);
    // Even a full grab of the window must leave the hidden painter's count at 0.
    harness.grab();
    auto* chart = qobject_cast<QQuickItem*>(root->property("chart").value<QObject*>());
    auto* painter = qobject_cast<CurvePainter*>(QmlHarness::findInTree(chart, "curvePainter"));
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->paintCount(), 0);
    // A change while hidden is painted when it shows.
    chart->setProperty("values", QStringList{"0", "0"});
    // The new values are taken in without painting, so the count is still 0 after this grab.
    harness.grab();
    EXPECT_EQ(painter->paintCount(), 0);
    chart->setVisible(true);
    const QImage image = harness.grab();
    // One paint covers both the first display and the change made while hidden.
    EXPECT_EQ(painter->paintCount(), 1);
    // The inner area starts at (16, 16) and is 288 high, so the base line is at 16 + 282 = 298,
    // and x = 17 is just right of the first point. The scene sets no colour, so this also relies
    // on the chart's default being close to red.
    const double scale = image.width() / 420.0;
    // Both points (0) on the base line, near the inner area's left and right ends.
    EXPECT_TRUE(near(image.pixelColor(QPoint(qRound(17 * scale), qRound(298 * scale))), Qt::red, 60));
}

TEST(ChartViewTest, AnEmptyCurveDrawsOnlyTheGridAndLabels)
{
    QmlHarness harness(QSize(420, 200));
    QQuickItem* root = harness.loadQml(R"(
import QtQuick
import Marlowfen
Rectangle {
    width: 420; height: 200; color: "white"
    IndexCurveChart { x: 10; y: 10; width: 400; height: 160; values: []; xLabels: ["2024-01", "2024-02"] }
}
)");
    ASSERT_NE(root, nullptr);
    harness.settle();
    const QImage image = harness.grab();
    harness.grabTo("index-curve-chart-empty");
    int red = 0;
    // The chart's default curve colour is close to red, so a stray point or line would show up in
    // this count over the whole image.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += near(image.pixelColor(x, y), Qt::red, 30) ? 1 : 0;
    EXPECT_EQ(red, 0);
}
