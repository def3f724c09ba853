#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

// The ring of RingChart and LoopRing: a white track and an arc from twelve o'clock clockwise. The item is larger
// than the ring's square by `overflow` on each side, so the strokes that stand out of the square are not clipped.
class RingPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal side READ side WRITE setSide NOTIFY sideChanged)
    Q_PROPERTY(qreal strokeFactor READ strokeFactor WRITE setStrokeFactor NOTIFY sideChanged)
    Q_PROPERTY(qreal ratio READ ratio NOTIFY valueChanged)
    Q_PROPERTY(QString displayValue READ displayValue NOTIFY valueChanged)
    Q_PROPERTY(qreal overflow READ overflow NOTIFY sideChanged)

public:
    explicit RingPainter(QQuickItem* parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString& value);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal side() const { return m_side; }
    void setSide(qreal side);
    qreal strokeFactor() const { return m_strokeFactor; }
    void setStrokeFactor(qreal factor);
    qreal ratio() const { return m_ratio; }
    QString displayValue() const;
    qreal overflow() const;
    // How many times the ring was painted (a value that keeps its ratio paints nothing new).
    int paintCount() const { return m_paints; }

    void paint(QPainter* painter) override;

signals:
    void valueChanged();
    void colorChanged();
    void sideChanged();

private:
    QString m_value;
    qreal m_ratio = 0;
    QColor m_color = Qt::red;
    qreal m_side = 90;
    qreal m_strokeFactor = 0.056;
    int m_paints = 0;
};
