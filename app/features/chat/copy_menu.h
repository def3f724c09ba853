#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>

// Where the copy menu of a text bubble stands inside its overlay, with its arrow.
struct CopyMenuPlace {
    qreal left = 0;
    qreal top = 0;
    qreal width = 0;
    qreal height = 0;
    bool arrowDown = false; // the menu stands above the message
    qreal arrowX = 0;       // inside the menu
    bool operator==(const CopyMenuPlace&) const = default;
};

// The copy menu: a dark box with an arrow towards the message, placed below a message near the overlay's top and
// above it elsewhere, kept 8 px inside the overlay (at left 8 when the overlay is too narrow for that).
class CopyMenu {
public:
    static constexpr qreal kArrowHeight = 8;
    static constexpr qreal kArrowWidth = 14;
    static constexpr qreal kEdge = 8;
    static constexpr qreal kTopZone = 60;

    // bubble: in the overlay's coordinates; overlay: its size; the two labels' widths and height.
    static CopyMenuPlace place(QRectF bubble, QSizeF overlay, qreal copyWidth, qreal reportWidth, qreal labelHeight);

private:
    CopyMenu() = delete;
};

// The menu's painted box and arrow, black at 80 %: the body 8 px less high than the item with 6 px corners, the
// 14 x 8 px arrow below it (pointing down) or above it (pointing up), centred on `arrowX`.
class CopyBubble : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool arrowDown READ arrowDown WRITE setArrowDown NOTIFY shapeChanged)
    Q_PROPERTY(qreal arrowX READ arrowX WRITE setArrowX NOTIFY shapeChanged)

public:
    explicit CopyBubble(QQuickItem* parent = nullptr);

    bool arrowDown() const { return m_arrowDown; }
    void setArrowDown(bool down);
    qreal arrowX() const { return m_arrowX; }
    void setArrowX(qreal x);

    void paint(QPainter* painter) override;
    static QPainterPath outline(QSizeF size, bool arrowDown, qreal arrowX);

signals:
    void shapeChanged();

private:
    bool m_arrowDown = true;
    qreal m_arrowX = 0;
};
