/*
 * Paints a fixed warning marker whose measures are all fractions of the item's size.
 */
#include "features/story/story_pending_icon.h"

StoryPendingIcon::StoryPendingIcon(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void StoryPendingIcon::paint(QPainter* painter) { draw(painter, width(), height()); }

void StoryPendingIcon::draw(QPainter* painter, qreal w, qreal h)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xFF, 0x98, 0x00));
    // The disc follows the width alone while the mark's heights follow h, hence the square. At 100
    // × 100 the bar spans y 20 to 60 and the dot 64 to 84.
    painter->drawEllipse(QPointF(w / 2, w / 2), w / 2, w / 2);
    painter->setBrush(Qt::white);
    const qreal bar = 0.16 * w;
    painter->drawRoundedRect(QRectF(w / 2 - bar / 2, 0.2 * h, bar, 0.4 * h), 0.08 * w, 0.08 * w);
    painter->drawEllipse(QPointF(w / 2, 0.74 * h), 0.1 * w, 0.1 * w);
    painter->restore();
}
