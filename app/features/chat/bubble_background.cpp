/*
 * Paints a chat bubble as one filled path whose shape depends on the item's size and on which side
 * the tail stands. The setters repaint only on a real change, and paint() builds the path anew
 * through the static outline(), which needs no item.
 */
#include "features/chat/bubble_background.h"

#include <QPainter>

BubbleBackground::BubbleBackground(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BubbleBackground::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void BubbleBackground::setOwn(bool own)
{
    if (own == m_own)
        return;
    m_own = own;
    emit ownChanged();
    update();
}

QPainterPath BubbleBackground::outline(QSizeF size, bool own)
{
    // The tail's outer part is taken off one side. In an item 200 wide, the box runs from 0 to 189
    // when own, else from 11 to 200.
    const qreal boxLeft = own ? 0 : kTailOutside;
    const qreal boxRight = size.width() - (own ? kTailOutside : 0);
    const qreal top = 0;
    const qreal bottom = size.height();
    const qreal bottomLeft = own ? kRadius : kTailRadius;
    const qreal bottomRight = own ? kTailRadius : kRadius;
    // Radii never exceed half the box, so a tiny box still closes.
    const qreal limit = std::max<qreal>(0, std::min(boxRight - boxLeft, bottom - top) / 2);
    // In a box of 20 x 10 the limit is 5, so a radius of 14 becomes 5 and one of 2 stays.
    const auto r = [limit](qreal radius) { return std::min(radius, limit); };

    // Runs clockwise from the left end of the top edge. Qt counts arc angles counter-clockwise
    // from three o'clock, hence the sweeps of -90.
    QPainterPath box;
    box.moveTo(boxLeft + r(kRadius), top);
    box.lineTo(boxRight - r(kRadius), top);
    box.arcTo(boxRight - 2 * r(kRadius), top, 2 * r(kRadius), 2 * r(kRadius), 90, -90);
    box.lineTo(boxRight, bottom - r(bottomRight));
    box.arcTo(boxRight - 2 * r(bottomRight), bottom - 2 * r(bottomRight), 2 * r(bottomRight), 2 * r(bottomRight), 0,
              -90);
    box.lineTo(boxLeft + r(bottomLeft), bottom);
    box.arcTo(boxLeft, bottom - 2 * r(bottomLeft), 2 * r(bottomLeft), 2 * r(bottomLeft), 270, -90);
    box.lineTo(boxLeft, top + r(kRadius));
    box.arcTo(boxLeft, top, 2 * r(kRadius), 2 * r(kRadius), 180, -90);
    box.closeSubpath();

    // The tail: its base 3 px inside the box, its point 11 px outside at half its height.
    const qreal overlap = kTailWidth - kTailOutside;
    QPainterPath tail;
    if (own) {
        // With the box ending at 189, the base is at 186 and the point at 200, the item's edge. On
        // the other side they are at 14 and 0.
        const qreal base = boxRight - overlap;
        tail.moveTo(base, kTailTop);
        tail.lineTo(base, kTailTop + kTailHeight);
        tail.lineTo(base + kTailWidth, kTailTop + kTailHeight / 2);
    } else {
        const qreal base = boxLeft + overlap;
        tail.moveTo(base, kTailTop);
        tail.lineTo(base, kTailTop + kTailHeight);
        tail.lineTo(base - kTailWidth, kTailTop + kTailHeight / 2);
    }
    tail.closeSubpath();
    // A real union is needed: under the path's default odd-even fill, merely adding the triangle
    // would leave its overlap with the box unpainted.
    return box.united(tail);
}

void BubbleBackground::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(outline(size(), m_own));
}
