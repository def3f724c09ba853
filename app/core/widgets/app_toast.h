#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

// Short notices over everything: one at a time, each for 2 s; a newer one replaces the one on screen at once.
class AppToast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem* current READ current NOTIFY currentChanged)

public:
    static constexpr int kShowMs = 2000;
    static constexpr int kBottomMargin = 96;

    static AppToast& instance();
    static AppToast* create(QQmlEngine*, QJSEngine*);

    // Shows message over the window of context; does nothing when context has no window or engine.
    Q_INVOKABLE void show(QQuickItem* context, const QString& message);
    QQuickItem* current() const { return m_current; }

signals:
    void currentChanged();

private:
    AppToast() = default;
    void setCurrent(QQuickItem* toast);

    QPointer<QQuickItem> m_current;
};

// The helper the pages call.
inline void showAppToast(QQuickItem* context, const QString& message) { AppToast::instance().show(context, message); }
