#include "features/abo/widgets/chart_geometry.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ChartGeometry {

namespace {

const QColor kGridColour(0x02, 0xBB, 0xB7);
constexpr double kArcOffset = 0.012;

// Texts of the chart at a fixed pixel size: the system's text scale does not enlarge them.
QFont chartFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

double number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double ratio(const QString& value) { return std::clamp(number(value), 0.0, 100.0) / 100.0; }

QString displayValue(const QString& value) { return QString::number(number(value), 'f', 1) + QLatin1Char('%'); }

double sweepDegrees(double ratio) { return std::clamp(ratio, 0.0, 1.0) * 360.0; }

Ring ring(QPointF origin, double side, double strokeFactor)
{
    Ring r;
    r.centre = origin + QPointF(side / 2, side / 2);
    r.trackRadius = side / 2;
    r.arcRadius = side / 2 + kArcOffset * side;
    r.strokeWidth = strokeFactor * side;
    return r;
}

double ringOverflow(double side, double strokeFactor) { return kArcOffset * side + strokeFactor * side / 2; }

void paintRing(QPainter& painter, const Ring& r, double ratio, const QColor& colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, r.strokeWidth));
    painter.drawEllipse(r.centre, r.trackRadius, r.trackRadius);
    const double sweep = sweepDegrees(ratio);
    if (sweep <= 0)
        return;
    painter.setPen(QPen(colour, r.strokeWidth, Qt::SolidLine, Qt::FlatCap));
    const QRectF box(r.centre.x() - r.arcRadius, r.centre.y() - r.arcRadius, 2 * r.arcRadius, 2 * r.arcRadius);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
    painter.drawArc(box, 90 * 16, -qRound(sweep * 16));
}

QList<double> numbers(const QStringList& values)
{
    QList<double> out;
    out.reserve(values.size());
    for (const QString& v : values)
        out << number(v);
    return out;
}

double gridLineY(int i, double h) { return (h - 6) - (25.0 * i / 100.0) * (h - 14); }

QList<QPointF> curvePoints(const QList<double>& values, double w, double h)
{
    const qsizetype n = values.size();
    if (n == 0)
        return {};
    if (n == 1)
        return {QPointF(0, h - 6)};
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const double hi = std::clamp(*highest, 1.0, 100.0);
    const double lo = *lowest;
    double range = hi - lo;
    if (range < 1)
        range = 1;
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        points << QPointF(double(i) * w / double(n - 1), (h - 6) - ((values.at(i) - lo) / range) * (h - 14));
    return points;
}

double labelCentre(int i, int n, double w) { return (w / n) * (i + 0.5); }

void paintCurve(QPainter& painter, QPointF offset, double w, double h, const QList<double>& values,
                const QStringList& xLabels, const QColor& colour)
{
    painter.save();
    painter.translate(offset);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = kGridColour;
    faint.setAlphaF(0.45);
    const QFont gridFont = chartFont(9);
    const QFontMetricsF gridMetrics(gridFont);
    painter.setFont(gridFont);
    for (int i = 0; i < kGridLines; ++i) {
        const double y = gridLineY(i, h);
        painter.setPen(QPen(faint, 1.0));
        painter.drawLine(QPointF(4, y), QPointF(w - 4, y));
        painter.setPen(kGridColour);
        const QString text = QString::number(25 * i);
        painter.drawText(QPointF(4, y - gridMetrics.height() / 2 + gridMetrics.ascent()), text);
    }
    painter.setPen(QPen(kGridColour, 1.5));
    painter.drawLine(QPointF(4, h - 6), QPointF(w - 4, h - 6));

    if (!xLabels.isEmpty()) {
        const QFont labelFont = chartFont(8);
        const QFontMetricsF labelMetrics(labelFont);
        painter.setFont(labelFont);
        painter.setPen(kGridColour);
        const int n = static_cast<int>(xLabels.size());
        const double top = h - labelMetrics.height() - 2;
        for (int i = 0; i < n; ++i) {
            const double width = labelMetrics.horizontalAdvance(xLabels.at(i));
            painter.drawText(QPointF(labelCentre(i, n, w) - width / 2, top + labelMetrics.ascent()), xLabels.at(i));
        }
    }

    const QList<QPointF> points = curvePoints(values, w, h);
    // Every point is the same small disc: drawn once, then stamped (a thousand filled ellipses cost far more).
    constexpr int kDot = 8;
    QImage dot(kDot, kDot, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    {
        QPainter dotPainter(&dot);
        dotPainter.setRenderHint(QPainter::Antialiasing);
        dotPainter.setPen(Qt::NoPen);
        dotPainter.setBrush(colour);
        dotPainter.drawEllipse(QPointF(kDot / 2.0, kDot / 2.0), 2.5, 2.5);
    }
    for (const QPointF& p : points)
        painter.drawImage(p - QPointF(kDot / 2.0, kDot / 2.0), dot);
    if (points.size() >= 2) {
        // The line through the points as its segments, with a cosmetic pen: one stroked path of a long zigzag
        // crosses itself everywhere and round caps need the general stroker, both slower by orders of magnitude.
        QList<QLineF> segments;
        segments.reserve(points.size() - 1);
        for (qsizetype i = 1; i < points.size(); ++i)
            segments << QLineF(points.at(i - 1), points.at(i));
        QPen line(colour, 2.0);
        line.setCosmetic(true);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(line);
        painter.drawLines(segments.constData(), static_cast<int>(segments.size()));
    }
    painter.restore();
}

} // namespace ChartGeometry
