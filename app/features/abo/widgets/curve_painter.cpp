/*
 * Feeds a curve chart's properties to ChartGeometry::paintCurve and asks for a repaint when one
 * that affects the picture changes. Values are parsed once in the setter, and both the painting
 * and the item's overflow use those numbers. Painting is put off while the item is hidden.
 */
#include "features/abo/widgets/curve_painter.h"

#include "features/abo/widgets/chart_geometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

CurvePainter::CurvePainter(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CurvePainter::setValues(const QStringList& values)
{
    if (values == m_values)
        return;
    m_values = values;
    const QList<double> numbers = ChartGeometry::numbers(values);
    emit valuesChanged();
    // Texts can differ and still parse alike, as "5" and "5.0" do: valuesChanged is emitted, but
    // the picture and its overflow stay as they are.
    if (numbers == m_numbers)
        return;
    m_numbers = numbers;
    emit areaChanged();
    update();
}

void CurvePainter::setXLabels(const QStringList& labels)
{
    if (labels == m_xLabels)
        return;
    m_xLabels = labels;
    emit xLabelsChanged();
    update();
}

void CurvePainter::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void CurvePainter::setInnerWidth(qreal w)
{
    if (w == m_w)
        return;
    m_w = w;
    emit areaChanged();
    update();
}

void CurvePainter::setInnerHeight(qreal h)
{
    if (h == m_h)
        return;
    m_h = h;
    emit areaChanged();
    update();
}

qreal CurvePainter::topOverflow() const
{
    double top = 0;
    // Starting at 0 keeps the result from falling below the margin. With height 114 and values 0
    // and 200, the upper point lies at 108 - 200 = -92, giving 4 + 92 = 96.
    for (const QPointF& p : ChartGeometry::curvePoints(m_numbers, m_w, m_h))
        top = std::min(top, p.y());
    // Far-out values would ask for a texture of any size: the reach above stops at one more chart height.
    return margin() + std::min(std::ceil(-top), std::ceil(m_h));
}

QSGNode* CurvePainter::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data)
{
    if (!isVisible())
        return oldNode;
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void CurvePainter::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // Makes up for updates skipped while hidden.
    if (change == ItemVisibleHasChanged && value.boolValue)
        update();
}

void CurvePainter::paint(QPainter* painter)
{
    ++m_paints;
    ChartGeometry::paintCurve(*painter, QPointF(margin(), topOverflow()), m_w, m_h, m_numbers, m_xLabels, m_color);
}
