#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// The profession picker's item page: ticks at most `maximum` items, in ticking order; the answer names them.
class FunctionSubSelectState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{id, name}], as the category page hands them over.
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum NOTIFY itemsChanged)
    // Positions in the item list, in the order they were ticked.
    Q_PROPERTY(QList<int> ticked READ ticked NOTIFY tickedChanged)

public:
    explicit FunctionSubSelectState(QObject* parent = nullptr);

    QVariantList items() const { return m_items; }
    void setItems(const QVariantList& items);
    int maximum() const { return m_maximum; }
    void setMaximum(int maximum);
    QList<int> ticked() const { return m_ticked; }

    // Unticks a ticked item; ticks another while fewer than the maximum are ticked, else says so in a toast.
    Q_INVOKABLE void tap(int position);
    Q_INVOKABLE bool isTicked(int position) const { return m_ticked.contains(position); }
    // "name%code" of each ticked item in ticking order, joined by "-"; empty when none is ticked.
    Q_INVOKABLE QString answer() const;

signals:
    void itemsChanged();
    void tickedChanged();
    void toastRequested(const QString& message);

private:
    QVariantList m_items;
    int m_maximum = 1;
    QList<int> m_ticked;
};
