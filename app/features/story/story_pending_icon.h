#pragma once

#include <QPainter>
#include <QQuickPaintedItem>

// The marker of a story not uploaded yet: an orange disc with a white exclamation mark. A fixed drawing, painted
// once for its size.
class StoryPendingIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit StoryPendingIcon(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
    // The drawing on a w × h square.
    static void draw(QPainter* painter, qreal w, qreal h);
};
