#pragma once

#include "core/network/geo_provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The server host the login page starts with.
class GeoServerSelector {
public:
    // The stored host when it is one of the two known hosts (not from a service); otherwise the geolocation
    // choice, or the China host when no service answers. Stores nothing: the login's owner decides whether the
    // choice is kept (keep). Never raises.
    static QCoro::Task<GeoResult> currentOrGeo();
    // Stores a service's choice as the server host; a stored host or the fallback is not stored, so the next
    // choice asks the services again.
    static QCoro::Task<> keep(GeoResult choice);
    static bool isChinaHost(const QString& host);

private:
    GeoServerSelector() = delete;
};
