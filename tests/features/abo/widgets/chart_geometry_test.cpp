/*
 * Checks the arithmetic behind the ring and curve charts against worked numbers, then checks the
 * curve's painting pixel by pixel. The number tests cover how text becomes a ratio, a label, a
 * sweep or a point, including text that is no finite number. The painting tests use lists of a
 * thousand points: one compares paintCurve with a plain drawing made from the same curvePoints,
 * the other sends the curve far outside its box.
 */
#include "features/abo/widgets/chart_geometry.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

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

// The square starts at (10, 20) with side 90, so its centre is (10 + 45, 20 + 45). The arc runs
// 1.08 outside the track radius of 45. With half of the 5.04 stroke added it reaches 48.6, which
// is 3.6 beyond the square, and a caller has to leave that much room.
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

    // The lowest value sits on the base line, so 40 and 60 are stretched to 294 and 8. Equal
    // values, or a single one, stay on the base line. For 0 and 150 the top line stands for 100,
    // which puts 150 at 294 - 1.5 * 286 = -135. Text that is no finite number counts as 0.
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
        // The sizes must match before the loop, which indexes both lists with the same i.
        ASSERT_EQ(points.size(), c.points.size()) << c.values.join(',').toStdString();
        for (qsizetype i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.points[i].x(), 1e-9) << c.values.join(',').toStdString() << " #" << i;
            EXPECT_NEAR(points[i].y(), c.points[i].y(), 1e-9) << c.values.join(',').toStdString() << " #" << i;
        }
    }
    // Three x labels sit in three equal slots, not on the points.
    EXPECT_NEAR(labelCentre(0, 3, w), w / 6, 1e-9);
    // A label's centre is (i + 0.5) * w / n. For three labels that is about 66.7, 200 and 333.3,
    // while three points would lie at 0, 200 and 400.
    EXPECT_NEAR(labelCentre(1, 3, w), w / 2, 1e-9);
    EXPECT_NEAR(labelCentre(2, 3, w), 5 * w / 6, 1e-9);
}

namespace {

// The curve as its strokes drawn one over another: grid and labels, a disc per point, a stroke per segment.
QImage strokeByStroke(const QList<double>& values, double ratio)
{
    // The image is sized in real pixels, and the pixel ratio set next lets the painter go on
    // working in 600 by 300 units.
    QImage image(QSize(600, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xAE, 0xE4, 0xF0));
    QPainter painter(&image);
    // An empty list makes paintCurve draw the background parts alone. Origin and box are the same
    // as in painted(), so the two images can differ just in the curve.
    paintCurve(painter, QPointF(6, 6), 588, 288, {}, {}, Qt::red);
    // curvePoints gives positions relative to the box, so the painter is moved to the box's origin
    // first.
    painter.translate(6, 6);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QPointF> points = curvePoints(values, 588, 288);
    QImage dot(8, 8, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the dot is drawn onto the other image.
        QPainter dotPainter(&dot);
        dotPainter.setRenderHint(QPainter::Antialiasing);
        dotPainter.setPen(Qt::NoPen);
        dotPainter.setBrush(Qt::red);
        dotPainter.drawEllipse(QPointF(4, 4), 2.5, 2.5);
    }
    for (const QPointF& p : points)
        painter.drawImage(p - QPointF(4, 4), dot);
    QPen line(Qt::red, 2.0);
    // A cosmetic pen keeps its width whatever the painter's transform.
    line.setCosmetic(true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(line);
    for (qsizetype i = 1; i < points.size(); ++i)
        painter.drawLine(points.at(i - 1), points.at(i));
    return image;
}

// The same picture with the curve left to a single paintCurve call. Size, background, origin and
// box must stay equal to those in strokeByStroke, or the comparison means nothing.
QImage painted(const QList<double>& values, double ratio)
{
    QImage image(QSize(600, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xAE, 0xE4, 0xF0));
    QPainter painter(&image);
    paintCurve(painter, QPointF(6, 6), 588, 288, values, {}, Qt::red);
    return image;
}

} // namespace

TEST(ChartGeometryTest, ADenseCurveLooksAsItsStrokesDrawnOneOverAnother)
{
    QList<double> zigzag;
    QList<double> walk;
    double v = 50;
    // A thousand points over 588 units lie about 0.59 apart, so neighbouring strokes overlap
    // heavily. The zigzag jumps across the whole range, while the walk moves by at most 5 a step
    // and is clamped to 0..100.
    for (int i = 0; i < 1000; ++i) {
        zigzag << (i * 37) % 101;
        v = std::clamp(v + ((i * 7919) % 21 - 10) * 0.5, 0.0, 100.0);
        walk << v;
    }
    const struct {
        const char* name;
        QList<double> values;
        double ratio;
    } cases[] = {{"zigzag", zigzag, 1}, {"walk", walk, 1}, {"zigzag at twice the pixels", zigzag, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = strokeByStroke(c.values, c.ratio);
        const QImage image = painted(c.values, c.ratio);
        qint64 red = 0;
        qint64 far = 0;
        qint64 total = 0;
        // The loops run over real pixels: at ratio 2 the image is 1200 by 600.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = expected.pixel(x, y);
                const QRgb b = image.pixel(x, y);
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                total += d;
                far += d > 64 ? 1 : 0;
                // The background's green is 0xE4 and pure red has none, so a green below 40 marks
                // a pixel that is almost solid curve.
                red += qGreen(a) < 40 ? 1 : 0;
            }
        }
        // Only edge pixels of the strokes differ, nearly all by a small part of their shade.
        EXPECT_GT(red, image.width() * image.height() / 20);
        // At ratio 1 the image has 180,000 pixels, so more than 9,000 must be red. That keeps this
        // limit meaningful: fewer than one strongly different pixel for each hundred red ones.
        EXPECT_LT(far, red / 100);
        EXPECT_LT(double(total) / (image.width() * image.height()), 8.0);
    }
}

TEST(ChartGeometryTest, ADenseCurveFarAboveItsBoxPaintsOnlyWhatLandsOnTheImage)
{
    QList<double> values;
    // Even points lie on the base line and odd ones far beyond any image height. At 0.59 units a
    // step, the nearly vertical strokes merge into a solid band.
    for (int i = 0; i < 1000; ++i)
        values << (i % 2 == 0 ? 0 : 1e12);
    const QImage image = painted(values, 1);
    // The band goes up through the top edge of the image from every other point.
    EXPECT_EQ(image.pixelColor(300, 1), QColor(Qt::red));
    // The box starts at y = 6, so the pixel checked at y = 1 is above it and this one is inside.
    // Both must be red: the curve is neither cut at the box nor lost because of its huge
    // coordinates.
    EXPECT_EQ(image.pixelColor(300, 200), QColor(Qt::red));
}
