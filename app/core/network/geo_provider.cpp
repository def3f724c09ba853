/*
 * Picks the China or the overseas host from the country code that a geolocation service returns.
 * selectHost takes the URLs from serviceUrls in order and hands each body to hostFromAnswer; the
 * first host that comes back ends the loop. A failed request or an unusable answer leads on to the
 * next URL, and the fallback result stands at the end. No choice is remembered here, so a new call
 * asks again.
 */
#include "core/network/geo_provider.h"

#include "core/config/app_config.h"
#include "core/network/api_client.h"

#include <nlohmann/json.hpp>

namespace {

// Sending and receiving may take 3 s each; connecting follows the server client's 30 s.
constexpr qint64 kServiceTimeoutMs = 3'000;

QString setting(const char* variable, const char* builtIn)
{
    // A variable that is set but empty counts as unset, so the built-in URL is used.
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromLatin1(builtIn) : value;
}

} // namespace

GeoResult GeoResult::fallback() { return {AppConfig::chinaHost(), QStringLiteral("fallback"), false}; }

QStringList GeoProvider::serviceUrls()
{
    return {setting("MARLOWFEN_GEO_SERVICE_1", "https://freeipapi.com/api/json"),
            setting("MARLOWFEN_GEO_SERVICE_2", "https://api.techniknews.net/ipgeo/")};
}

std::optional<QString> GeoProvider::hostFromAnswer(const QString& answer)
{
    // With exceptions off, malformed text yields a discarded value, which is no object and so
    // fails the same check as an array or a bare number.
    const nlohmann::json json = nlohmann::json::parse(answer.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    QString code;
    if (const auto it = json.find("countryCode"); it != json.end()) {
        // A code that is present but no string, such as null, voids the answer and the next
        // service is asked; an object without the key leaves the code empty and ends at the
        // overseas host.
        if (!it->is_string())
            return std::nullopt;
        code = QString::fromStdString(it->get<std::string>());
    }
    static const QStringList chinaCodes = {QStringLiteral("CN"), QStringLiteral("HK"), QStringLiteral("MO"),
                                           QStringLiteral("TW")};
    return chinaCodes.contains(code) ? AppConfig::chinaHost() : AppConfig::overseasHost();
}

QCoro::Task<GeoResult> GeoProvider::selectHost()
{
    for (const QString& url : serviceUrls()) {
        try {
            const QString answer =
                co_await ApiClient::instance().getText(url, {.query = {}, .timeoutMs = kServiceTimeoutMs});
            if (const std::optional<QString> host = hostFromAnswer(answer))
                co_return GeoResult{*host, url, true};
        } catch (...) {
            // The next service, or the fallback.
        }
    }
    co_return GeoResult::fallback();
}

bool GeoProvider::isValidHost(const std::optional<QString>& host)
{
    return host && (*host == AppConfig::chinaHost() || *host == AppConfig::overseasHost());
}
