/*
 * Keeps one online flag up to date by probing the server host from three triggers: start itself, a
 * periodic timer and the app's return to the foreground. All three go through refresh, which
 * throttles unforced calls, awaits the probe and emits onlineChanged only when the flag flips. The
 * flag is true until a probe says otherwise.
 */
#include "core/network/network_monitor.h"

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/network/network_log.h"
#include "core/network/network_probe_io.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QUrl>

NetworkMonitor* NetworkMonitor::instance()
{
    // Created on first use and never deleted, so no destructor runs for it at program exit.
    static NetworkMonitor* monitor = new NetworkMonitor;
    return monitor;
}

NetworkMonitor* NetworkMonitor::create(QQmlEngine*, QJSEngine*)
{
    auto* monitor = instance();
    // Without this the QML engine would own the singleton and delete it, although C++ code still
    // uses the same object.
    QJSEngine::setObjectOwnership(monitor, QJSEngine::CppOwnership);
    return monitor;
}

std::unique_ptr<NetworkMonitor> NetworkMonitor::createDetached()
{
    return std::unique_ptr<NetworkMonitor>(new NetworkMonitor);
}

NetworkMonitor::~NetworkMonitor() { dispose(); }

void NetworkMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    // Without a GUI application the cast gives null, and the timer alone drives the later probes.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_lifecycle =
            connect(app, &QGuiApplication::applicationStateChanged, this, &NetworkMonitor::didChangeAppLifecycleState);
    m_timer = Clock::instance().periodic(
        kPeriodMs, this, [this] { spawn(refreshDetached(false), QStringLiteral("[Network] refresh")); });
    spawn(refreshDetached(true), QStringLiteral("[Network] refresh"));
}

QCoro::Task<bool> NetworkMonitor::refresh(bool force)
{
    const qint64 now = Clock::instance().nowMs();
    // After a probe at 100000 ms, an unforced call at 104999 gets the current flag and one at
    // 105000 probes again. A skipped call leaves the recorded time alone, so frequent calls cannot
    // put off the next probe.
    if (!force && now - m_lastCheckMs < kThrottleMs)
        co_return m_online;
    // Recorded before the probe, so refreshes arriving meanwhile are skipped unless forced.
    m_lastCheckMs = now;
    const QString host = probedHost();
    const bool reachable = co_await guarded(this, probeNetwork(host));
    if (reachable != m_online) {
        m_online = reachable;
        qCInfo(lcNetwork).noquote() << QStringLiteral("[Network] online=%1 host=%2")
                                           .arg(m_online ? QStringLiteral("true") : QStringLiteral("false"), host);
        emit onlineChanged(m_online);
    }
    co_return m_online;
}

QCoro::Task<> NetworkMonitor::refreshDetached(bool force) { co_await refresh(force); }

void NetworkMonitor::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        spawn(refreshDetached(true), QStringLiteral("[Network] refresh"));
}

void NetworkMonitor::dispose()
{
    m_timer.cancel();
    disconnect(m_lifecycle);
    // Drops every listener of the flag, so a probe that ends after this no longer reaches them.
    // m_started stays set, so a later start does nothing.
    disconnect(this, &NetworkMonitor::onlineChanged, nullptr, nullptr);
}

QString NetworkMonitor::probedHost()
{
    // The preferences open at start-up; a reader of the flag may come first.
    const QString base =
        AppPrefs::isReady() ? ApiClient::instance().baseUrl() : AppConfig::pluginUrl(AppConfig::chinaHost());
    // Only the host name is left, without scheme, port or path; if there is none, probeNetwork
    // gets an empty string and reports online.
    return QUrl(base).host();
}
