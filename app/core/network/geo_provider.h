#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

// The outcome of a server choice.
struct GeoResult {
    QString host;
    QString source; // the URL of the service that answered, or "fallback"
    bool fromService = false;

    // The China host, when no service answered.
    static GeoResult fallback();
};

// Chooses the server host from the member's country, as two public IP-geolocation services tell it.
class GeoProvider {
public:
    // The two services, asked in this order; settings of the deployment (MARLOWFEN_GEO_SERVICE_1 and
    // MARLOWFEN_GEO_SERVICE_2 in the environment override the built-in URLs).
    static QStringList serviceUrls();

    // The first service that answers a JSON object decides: "countryCode" CN, HK, MO or TW picks the China host,
    // anything else (a missing code included) the overseas host. Never raises.
    static QCoro::Task<GeoResult> selectHost();
    // True for the China host and the overseas host.
    static bool isValidHost(const std::optional<QString>& host);
    // The host that a service's answer picks, or nothing when the answer does not count.
    static std::optional<QString> hostFromAnswer(const QString& answer);

private:
    GeoProvider() = delete;
};
