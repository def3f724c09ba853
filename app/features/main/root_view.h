#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>

#include <functional>

// What the root view does when it is mounted and released; the app's wiring fills it. An empty slot does nothing.
struct RootViewHooks {
    std::function<void()> startStoryQueue;
    std::function<void()> stopStoryQueue;
    std::function<bool()> isLogined;
    // The member's own permission record, with the default minimum interval.
    std::function<void()> refreshSelfPerm;
    // The desktop's one-time start-up, run once after the first frame.
    std::function<void()> desktopInit;
};

class RootView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static RootView& instance();
    static RootView* create(QQmlEngine*, QJSEngine*);

    // With the hooks of the app's wiring of root's engine.
    Q_INVOKABLE void mounted(QQuickItem* root);
    void mounted(QQuickItem* root, RootViewHooks hooks);
    Q_INVOKABLE void released();

private:
    RootView() = default;

    RootViewHooks m_hooks;
};
