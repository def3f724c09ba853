#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>

// The update check for views: the main shell calls UpdateCheck.runOnMount(shell) each time it is mounted.
class UpdateCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Checks in the background; an offer opens the update dialog over `shell` while it is still there.
    Q_INVOKABLE void runOnMount(QQuickItem* shell);

    static UpdateCheck* create(QQmlEngine*, QJSEngine*);

private:
    UpdateCheck() = default;
};
