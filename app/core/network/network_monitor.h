#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include <qcoro/qcorotask.h>

class QJSEngine;
class QQmlEngine;

// The app-wide online flag: a DNS probe of the server host every 20 s and at once whenever the app comes back
// to the foreground. Listeners hear of every change once.
class NetworkMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)

public:
    static constexpr qint64 kPeriodMs = 20'000;
    static constexpr qint64 kThrottleMs = 5'000;

    static NetworkMonitor* instance();
    static NetworkMonitor* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // A monitor apart from the app-wide one (tests).
    static std::unique_ptr<NetworkMonitor> createDetached();
    ~NetworkMonitor() override;

    bool online() const { return m_online; }

    // Once per monitor: follows the app's lifecycle, probes every 20 s and once now.
    void start();
    // Probes unless a probe started less than 5 s ago and force is false; gives the flag afterwards.
    QCoro::Task<bool> refresh(bool force = false);
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // Stops the timer and the lifecycle observation.
    void dispose();

signals:
    void onlineChanged(bool online);

private:
    NetworkMonitor() = default;
    static QString probedHost();
    QCoro::Task<> refreshDetached(bool force);

    bool m_online = true;
    qint64 m_lastCheckMs = 0;
    TimerHandle m_timer;
    bool m_started = false;
    QMetaObject::Connection m_lifecycle;
};
