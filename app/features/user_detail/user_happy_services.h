#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

#include <qcoro/qcorotask.h>

// What the member happiness page reaches outside itself: the app-wide ABO controller's dashboard and the
// permission rules; the app's wiring fills it. An empty slot makes its step do nothing.
struct UserHappyServices {
    // Loads the member's dashboard into the controller; never fails.
    std::function<QCoro::Task<>(QString username)> loadDashboard;
    // What the controller holds of the member's dashboard, ready for the view.
    std::function<QVariantMap(QString username)> dashboardView;
    // Calls onChange at every change of the controller while context lives.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)> listenDashboard;
    std::function<QCoro::Task<bool>(QString chatName, QString username, QString key)> canSee;

    static UserHappyServices forApp();
};
