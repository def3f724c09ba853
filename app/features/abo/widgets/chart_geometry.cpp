#include "features/abo/widgets/chart_geometry.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>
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

// The curve's line in device pixels: 2 wide with square ends.
constexpr double kLineHalfWidth = 1.0;
// Columns of the dense line are measured at this many places per pixel.
constexpr int kColumnSamples = 4;

// A line of more points than half its width in pixels is one dense band: strokes of neighbouring segments overlap
// over most of their length, and stroking each of them costs a rasterizer pass over its whole height. Every
// vertical cut through the strokes of a line whose points go left to right is one interval, so the union is
// painted column by column from its upper and lower edge instead (the look of the strokes one over another where
// the colour is opaque). Returns false where that does not hold: few points, a see-through colour, a rotated or
// sheared painter.
bool paintDenseLine(QPainter& painter, const QList<QPointF>& points, const QColor& colour)
{
    if (points.size() < 3 || colour.alpha() != 255 || painter.device() == nullptr)
        return false;
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale)
        return false;
    QList<QPointF> device;
    device.reserve(points.size());
    for (const QPointF& p : points)
        device << toDevice.map(p);
    const double span = device.last().x() - device.first().x();
    if (double(device.size() - 1) * 2 * kLineHalfWidth <= span)
        return false;

    // Each segment's stroke as a quadrilateral (square ends reach half the width past the points).
    struct Quad {
        std::array<QPointF, 4> corner;
        double left = 0;
        double right = 0;
    };
    QList<Quad> quads;
    quads.reserve(device.size() - 1);
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    double top = left;
    double bottom = -left;
    for (qsizetype i = 1; i < device.size(); ++i) {
        const QPointF a = device.at(i - 1);
        const QPointF b = device.at(i);
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        const QPointF along = length > 0 ? d * (kLineHalfWidth / length) : QPointF(kLineHalfWidth, 0);
        const QPointF across(-along.y(), along.x());
        Quad q{{a - along + across, b + along + across, b + along - across, a - along - across}};
        q.left = q.right = q.corner[0].x();
        for (const QPointF& c : q.corner) {
            q.left = std::min(q.left, c.x());
            q.right = std::max(q.right, c.x());
            top = std::min(top, c.y());
            bottom = std::max(bottom, c.y());
        }
        left = std::min(left, q.left);
        right = std::max(right, q.right);
        quads << q;
    }
    // Only what lands on the device is worked out (far-out values would ask for any size).
    const QRect deviceRect(0, 0, painter.device()->width(), painter.device()->height());
    const auto within = [](double v, int lowest, int highest) {
        return static_cast<int>(std::clamp(v, double(lowest), double(highest)));
    };
    const QRect area = QRect(QPoint(within(std::floor(left), -1, deviceRect.right() + 1),
                                    within(std::floor(top), -1, deviceRect.bottom() + 1)),
                             QPoint(within(std::ceil(right), -1, deviceRect.right() + 1),
                                    within(std::ceil(bottom), -1, deviceRect.bottom() + 1)))
                           .intersected(deviceRect);
    if (area.isEmpty())
        return true;

    // The band's upper and lower edge at each sample.
    const int samples = area.width() * kColumnSamples;
    const auto sampleX = [&](int j) { return area.left() + (j + 0.5) / kColumnSamples; };
    std::vector<double> upper(samples, std::numeric_limits<double>::infinity());
    std::vector<double> lower(samples, -std::numeric_limits<double>::infinity());
    for (const Quad& q : std::as_const(quads)) {
        const int first = std::max(0, int(std::ceil((q.left - area.left()) * kColumnSamples - 0.5)));
        const int last = std::min(samples - 1, int(std::floor((q.right - area.left()) * kColumnSamples - 0.5)));
        for (int j = first; j <= last; ++j) {
            const double x = sampleX(j);
            double y0 = std::numeric_limits<double>::infinity();
            double y1 = -y0;
            for (int e = 0; e < 4; ++e) {
                QPointF a = q.corner[e];
                QPointF b = q.corner[(e + 1) % 4];
                if (a.x() > b.x())
                    std::swap(a, b);
                if (a.x() == b.x() || x < a.x() || x > b.x())
                    continue;
                const double y = a.y() + (x - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
            if (y0 <= y1) {
                upper[j] = std::min(upper[j], y0);
                lower[j] = std::max(lower[j], y1);
            }
        }
    }

    // Coverage per pixel: each sample adds its share of every row its interval crosses (a running sum over rows).
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const qreal ratio = painter.device()->devicePixelRatio();
    layer.setDevicePixelRatio(ratio);
    // The colour premultiplied at every coverage.
    std::array<QRgb, 256> shade;
    for (int alpha = 0; alpha < 256; ++alpha)
        shade[alpha] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
    uchar* const bits = layer.bits();
    const qsizetype stride = layer.bytesPerLine();
    std::vector<double> step(area.height() + 1);
    std::vector<double> part(area.height());
    for (int column = 0; column < area.width(); ++column) {
        std::fill(step.begin(), step.end(), 0.0);
        std::fill(part.begin(), part.end(), 0.0);
        int from = area.height();
        int to = 0;
        for (int k = 0; k < kColumnSamples; ++k) {
            const int j = column * kColumnSamples + k;
            const double y0 = std::max(upper[j] - area.top(), 0.0);
            const double y1 = std::min(lower[j] - area.top(), double(area.height()));
            if (!(y0 < y1))
                continue;
            const int r0 = int(std::floor(y0));
            const int r1 = std::min(int(std::ceil(y1)) - 1, area.height() - 1);
            from = std::min(from, r0);
            to = std::max(to, r1);
            if (r0 == r1) {
                part[r0] += y1 - y0;
                continue;
            }
            part[r0] += (r0 + 1) - y0;
            part[r1] += y1 - r1;
            step[r0 + 1] += 1;
            step[r1] -= 1;
        }
        double whole = 0;
        for (int row = from; row <= to; ++row) {
            whole += step[row];
            const double cover = whole + part[row];
            if (cover <= 0)
                continue;
            const int alpha = cover >= kColumnSamples ? 255 : int(cover * (255.0 / kColumnSamples) + 0.5);
            reinterpret_cast<QRgb*>(bits + row * stride)[column] = shade[alpha];
        }
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(area.topLeft()) / ratio, layer);
    painter.restore();
    return true;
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
    if (points.size() >= 2 && !paintDenseLine(painter, points, colour)) {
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
