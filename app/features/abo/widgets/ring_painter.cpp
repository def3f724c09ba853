/*
 * Draws a percentage as a ring through ChartGeometry, keeping the text for display and a limited
 * ratio for the arc.
 */
#include "features/abo/widgets/ring_painter.h"

#include "features/abo/widgets/chart_geometry.h"

#include <QPainter>

RingPainter::RingPainter(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RingPainter::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    const qreal ratio = ChartGeometry::ratio(value);
    emit valueChanged();
    // Values beyond the range share a ratio: going from "120" to "150" changes the displayed text,
    // but the arc stays full and needs no repaint.
    if (ratio == m_ratio)
        return;
    m_ratio = ratio;
    update();
}

void RingPainter::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void RingPainter::setSide(qreal side)
{
    if (side == m_side)
        return;
    m_side = side;
    emit sideChanged();
    update();
}

void RingPainter::setStrokeFactor(qreal factor)
{
    if (factor == m_strokeFactor)
        return;
    m_strokeFactor = factor;
    // The overflow depends on both side and stroke factor, so both setters emit the same signal.
    emit sideChanged();
    update();
}

QString RingPainter::displayValue() const { return ChartGeometry::displayValue(m_value); }

// Rounded up to whole units: side 200 with factor 0.055 gives 2.4 + 5.5 = 7.9, so 8.
qreal RingPainter::overflow() const { return std::ceil(ChartGeometry::ringOverflow(m_side, m_strokeFactor)); }

void RingPainter::paint(QPainter* painter)
{
    ++m_paints;
    const qreal margin = overflow();
    ChartGeometry::paintRing(*painter, ChartGeometry::ring(QPointF(margin, margin), m_side, m_strokeFactor), m_ratio,
                             m_color);
}
