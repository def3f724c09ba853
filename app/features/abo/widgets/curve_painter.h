#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QStringList>

// The drawing of IndexCurveChart over its inner area (innerWidth x innerHeight). The item reaches `margin` beyond
// the area on the sides and below and `topOverflow` above it, so points above the top line are not clipped.
class CurvePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(QStringList xLabels READ xLabels WRITE setXLabels NOTIFY xLabelsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal innerWidth READ innerWidth WRITE setInnerWidth NOTIFY areaChanged)
    Q_PROPERTY(qreal innerHeight READ innerHeight WRITE setInnerHeight NOTIFY areaChanged)
    Q_PROPERTY(qreal margin READ margin CONSTANT)
    Q_PROPERTY(qreal topOverflow READ topOverflow NOTIFY areaChanged)

public:
    explicit CurvePainter(QQuickItem* parent = nullptr);

    QStringList values() const { return m_values; }
    void setValues(const QStringList& values);
    QStringList xLabels() const { return m_xLabels; }
    void setXLabels(const QStringList& labels);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal innerWidth() const { return m_w; }
    void setInnerWidth(qreal w);
    qreal innerHeight() const { return m_h; }
    void setInnerHeight(qreal h);
    static constexpr qreal margin() { return 4; }
    qreal topOverflow() const;
    int paintCount() const { return m_paints; }

    void paint(QPainter* painter) override;

protected:
    // Qt Quick updates hidden items' nodes too: a hidden curve is painted once it shows instead.
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

signals:
    void valuesChanged();
    void xLabelsChanged();
    void colorChanged();
    void areaChanged();

private:
    QStringList m_values;
    QList<double> m_numbers;
    QStringList m_xLabels;
    QColor m_color = Qt::red;
    qreal m_w = 0;
    qreal m_h = 0;
    int m_paints = 0;
};
