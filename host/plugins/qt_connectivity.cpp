/*
 * Translates Qt's reachability into the app's three states, on request through check and on change
 * through one listener. Both ways go through ensureBackend, which loads the backend and connects
 * to it at most once.
 */
#include "plugins/qt_connectivity.h"

#include <QNetworkInformation>

QtConnectivity::QtConnectivity() = default;

QtConnectivity::~QtConnectivity() = default;

// The backend is a plug-in that asks the system's network service: loaded when connectivity is first wanted, so the
// login page starts without it.
void QtConnectivity::ensureBackend()
{
    if (m_backendLoaded)
        return;
    // Set before loading, so a system without a backend is not asked again on every check.
    m_backendLoaded = true;
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (auto* info = QNetworkInformation::instance()) {
        // With m_context as the receiver, the connection ends when this object is destroyed.
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, &m_context, [this] {
            if (m_listener)
                m_listener(current());
        });
    }
}

QCoro::Task<Connectivity::Status> QtConnectivity::check()
{
    ensureBackend();
    co_return current();
}

void QtConnectivity::setListener(std::function<void(Status)> listener)
{
    m_listener = std::move(listener);
    ensureBackend();
}

Connectivity::Status QtConnectivity::current() const
{
    auto* info = QNetworkInformation::instance();
    if (!info)
        return Status::Unknown;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return Status::Offline;
    case QNetworkInformation::Reachability::Unknown:
        return Status::Unknown;
    // Local and Site count as Online too, not just full internet access.
    default:
        return Status::Online;
    }
}
