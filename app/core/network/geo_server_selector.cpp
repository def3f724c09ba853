#include "core/network/geo_server_selector.h"

#include "core/config/app_config.h"
#include "core/network/geo_provider.h"
#include "core/storage/app_prefs.h"

QCoro::Task<QString> GeoServerSelector::currentOrGeo()
{
    const std::optional<QString> stored = AppPrefs::serverHost();
    if (GeoProvider::isValidHost(stored))
        co_return *stored;
    const GeoResult result = co_await GeoProvider::selectHost();
    // Only a service's choice is kept; after the fallback the next call asks the services again.
    if (result.fromService)
        co_await AppPrefs::setServerHost(result.host);
    co_return result.host;
}

bool GeoServerSelector::isChinaHost(const QString& host) { return host == AppConfig::chinaHost(); }
