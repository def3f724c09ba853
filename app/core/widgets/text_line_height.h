#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

class QTextDocument;

// A line height for a multi-line text field (a TextEdit or TextArea), which has no such property of its own: every
// paragraph of the field's document gets `factor` times its natural line height, also paragraphs typed, pasted or
// set later. The change never becomes a step of its own in the field's undo history.
class TextLineHeight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(qreal factor READ factor WRITE setFactor NOTIFY factorChanged)

public:
    explicit TextLineHeight(QObject* parent = nullptr);

    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* target);
    qreal factor() const { return m_factor; }
    void setFactor(qreal factor);

signals:
    void targetChanged();
    void factorChanged();

private:
    // Gives the paragraphs from position `from` over `length` characters the line height where they lack it.
    void apply(int from, int length);

    QPointer<QQuickItem> m_target;
    QPointer<QTextDocument> m_document;
    qreal m_factor = 1.0;
    bool m_applying = false;
};
