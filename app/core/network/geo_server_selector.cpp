/*
 * Puts a stored host ahead of the geolocation choice, and lets the caller save a choice afterwards
 * only if a service made it.
 */
#include "core/network/geo_server_selector.h"

#include "core/config/app_config.h"
#include "core/storage/app_prefs.h"

QCoro::Task<GeoResult> GeoServerSelector::currentOrGeo()
{
    const std::optional<QString> stored = AppPrefs::serverHost();
    // Any stored value other than the two configured hosts is passed over as if nothing were
    // stored.
    if (GeoProvider::isValidHost(stored))
        co_return GeoResult{*stored, QStringLiteral("stored"), false};
    co_return co_await GeoProvider::selectHost();
}

QCoro::Task<> GeoServerSelector::keep(GeoResult choice)
{
    if (choice.fromService)
        co_await AppPrefs::setServerHost(choice.host);
}

bool GeoServerSelector::isChinaHost(const QString& host) { return host == AppConfig::chinaHost(); }
