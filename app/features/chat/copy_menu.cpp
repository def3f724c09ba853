/*
 * Works out where the copy menu goes beside a message bubble and paints its background with an
 * arrow. place() picks the side, keeps the menu inside the overlay and returns the arrow's
 * position and direction along with the rectangle. CopyBubble takes the same two arrow values as
 * properties and redraws when they change, with outline() building the shape.
 */
#include "features/chat/copy_menu.h"

#include <QPainter>

#include <algorithm>

CopyMenuPlace CopyMenu::place(QRectF bubble, QSizeF overlay, qreal copyWidth, qreal reportWidth, qreal labelHeight)
{
    CopyMenuPlace p;
    // Labels of 40 and 60 give a width of 162: the fixed 14 and 48 are added to them.
    p.width = copyWidth + reportWidth + 14 + 48;
    p.height = labelHeight + 18 + kArrowHeight;
    const qreal centre = bubble.x() + bubble.width() / 2;
    // The largest left position that still leaves kEdge free on the right.
    const qreal highest = overlay.width() - p.width - kEdge;
    // Too narrow for both margins: the menu starts at the left margin and runs over on the right.
    p.left = highest < kEdge ? kEdge : std::clamp(centre - p.width / 2, kEdge, highest);
    // A bubble starting within kTopZone of the top gets the menu underneath, otherwise above, with
    // a gap of 2 either way.
    const bool below = bubble.y() < kTopZone;
    p.top = below ? bubble.y() + bubble.height() + 2 : bubble.y() - p.height - 2;
    if (p.top < 0)
        p.top = 0;
    // Runs after the top limit, so a menu below a tall bubble is pulled up to end kEdge above the
    // overlay's bottom.
    if (p.top + p.height > overlay.height())
        p.top = overlay.height() - p.height - kEdge;
    // Relative to the menu's left edge, so the arrow keeps aiming at the bubble's centre after the
    // menu was shifted sideways. It stays 12 from both ends: 12 to 150 for a width of 162. The max
    // keeps the upper bound from falling below the lower, which std::clamp requires.
    p.arrowX = std::clamp(centre - p.left, qreal(12), std::max(qreal(12), p.width - 12));
    p.arrowDown = !below;
    return p;
}

CopyBubble::CopyBubble(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CopyBubble::setArrowDown(bool down)
{
    // Setting the same value again causes neither a signal nor a repaint.
    if (down == m_arrowDown)
        return;
    m_arrowDown = down;
    emit shapeChanged();
    update();
}

void CopyBubble::setArrowX(qreal x)
{
    if (qFuzzyCompare(x, m_arrowX))
        return;
    m_arrowX = x;
    emit shapeChanged();
    update();
}

QPainterPath CopyBubble::outline(QSizeF size, bool arrowDown, qreal arrowX)
{
    const qreal h = CopyMenu::kArrowHeight;
    const qreal half = CopyMenu::kArrowWidth / 2;
    QPainterPath path;
    // The body leaves a strip of the arrow's height free, at the bottom for a downward arrow and
    // at the top otherwise.
    const QRectF body(0, arrowDown ? 0 : h, size.width(), size.height() - h);
    path.addRoundedRect(body, 6, 6);
    QPainterPath arrow;
    if (arrowDown) {
        arrow.moveTo(arrowX - half, body.bottom());
        arrow.lineTo(arrowX, size.height());
        arrow.lineTo(arrowX + half, body.bottom());
    } else {
        arrow.moveTo(arrowX - half, body.top());
        arrow.lineTo(arrowX, 0);
        arrow.lineTo(arrowX + half, body.top());
    }
    arrow.closeSubpath();
    // Merged into one path, so a single translucent fill covers body and arrow evenly.
    return path.united(arrow);
}

void CopyBubble::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Black with alpha 0xCC, 204 of 255, which is 80 % opaque.
    painter->setBrush(QColor::fromRgba(0xCC000000));
    painter->drawPath(outline(size(), m_arrowDown, m_arrowX));
}
