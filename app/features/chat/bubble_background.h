#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

// The box of a chat bubble with its tail, painted: the top corners and the bottom corner away from the tail round
// (14 px), the bottom corner on the tail's side nearly square (2 px), and a 14 x 24 px triangle standing 11 px out
// of the box on the tail's side, its top 10 px below the box's top. The item spans the box and the tail.
class BubbleBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool own READ own WRITE setOwn NOTIFY ownChanged)

public:
    static constexpr qreal kRadius = 14;
    static constexpr qreal kTailRadius = 2;
    static constexpr qreal kTailWidth = 14;
    static constexpr qreal kTailHeight = 24;
    static constexpr qreal kTailOutside = 11;
    static constexpr qreal kTailTop = 10;

    explicit BubbleBackground(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool own() const { return m_own; }
    void setOwn(bool own);

    void paint(QPainter* painter) override;

    // The outline in an item of size: the box (the item less the tail's outer part) and the tail.
    static QPainterPath outline(QSizeF size, bool own);

signals:
    void colorChanged();
    void ownChanged();

private:
    QColor m_color;
    bool m_own = false;
};
