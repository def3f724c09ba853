#include "plugins/qt_connectivity.h"

#include <QNetworkInformation>

QtConnectivity::QtConnectivity()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (auto* info = QNetworkInformation::instance()) {
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, &m_context, [this] {
            if (m_listener)
                m_listener(current());
        });
    }
}

QtConnectivity::~QtConnectivity() = default;

QCoro::Task<Connectivity::Status> QtConnectivity::check() { co_return current(); }

void QtConnectivity::setListener(std::function<void(Status)> listener) { m_listener = std::move(listener); }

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
    default:
        return Status::Online;
    }
}
