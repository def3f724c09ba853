#include "core/config/app_config.h"

namespace {

QString setting(const char* variable, const char* builtIn)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromLatin1(builtIn) : value;
}

} // namespace

QString AppConfig::pluginUrl(const QString& host)
{
    return QStringLiteral("http://") + host + QStringLiteral(":9090/plugins/SkelbyPlugin/");
}

QString AppConfig::imagesUrl(const QString& host) { return QStringLiteral("http://") + host + QStringLiteral("/images"); }

QString AppConfig::rootUrl(const QString& host) { return QStringLiteral("http://") + host; }

QString AppConfig::resourceUrl(const QString& host, const QString& path)
{
    if (path.startsWith(QLatin1String("http")))
        return path;
    return imagesUrl(host) + QLatin1Char('/') + path;
}

QString AppConfig::chinaHost() { return setting("MARLOWFEN_CHINA_HOST", "cn.marlowfen.example"); }

QString AppConfig::overseasHost() { return setting("MARLOWFEN_OVERSEAS_HOST", "global.marlowfen.example"); }

QString AppConfig::centreRoomService() { return setting("MARLOWFEN_CENTER_ROOM_SERVICE", "center"); }

QString AppConfig::groupRoomService() { return setting("MARLOWFEN_GROUP_ROOM_SERVICE", "group"); }

QString AppConfig::administratorsAddress() { return setting("MARLOWFEN_ADMIN_ADDRESS", "admin@localhost"); }
