#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The geometry of the happiness charts, apart from any view so it can be checked by numbers.
namespace ChartGeometry {

// The stroke factor of a ring: RingChart 0.056, LoopRing 0.055 of the side.
constexpr double kRingStroke = 0.056;
constexpr double kLoopRingStroke = 0.055;

// A value text as a number: 0 when it is no number or not finite ("inf", "nan", "1e400").
double number(const QString& text);
// The value limited to 0..100, divided by 100.
double ratio(const QString& value);
// The value, not limited, with exactly one decimal and "%".
QString displayValue(const QString& value);
// Clockwise sweep of the arc from twelve o'clock, in degrees.
double sweepDegrees(double ratio);

struct Ring {
    QPointF centre;
    double trackRadius = 0;
    double arcRadius = 0;
    double strokeWidth = 0;
};
// The ring in a square of `side` whose top-left corner is `origin`.
Ring ring(QPointF origin, double side, double strokeFactor);
// How far the painting reaches beyond the square on each side.
double ringOverflow(double side, double strokeFactor);
// Track, then arc; unclipped.
void paintRing(QPainter& painter, const Ring& ring, double ratio, const QColor& colour);

// The inner area of a curve chart (the box less 6 px on each side) is w x h; points are relative to it.
constexpr double kCurveMargin = 6;
constexpr int kGridLines = 5;
QList<double> numbers(const QStringList& values);
// The y of grid line i (0 the base line, 4 the line labelled "100").
double gridLineY(int i, double h);
// The point of each value.
QList<QPointF> curvePoints(const QList<double>& values, double w, double h);
// The horizontal centre of x label i of n.
double labelCentre(int i, int n, double w);
// Grid, base line, x labels, points, polyline, texts at a fixed size; `offset` moves the inner area's origin.
void paintCurve(QPainter& painter, QPointF offset, double w, double h, const QList<double>& values,
                const QStringList& xLabels, const QColor& colour);

} // namespace ChartGeometry
