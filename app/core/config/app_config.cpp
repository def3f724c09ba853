/*
 * Reads deployment settings from the environment anew on each call, with built-in fallbacks, and
 * assembles the server's URLs from them and a given host.
 */
#include "core/config/app_config.h"

namespace {

QString setting(const char* variable, const char* builtIn)
{
    const QString value = qEnvironmentVariable(variable);
    // A variable set to empty text counts as unset.
    return value.isEmpty() ? QString::fromLatin1(builtIn) : value;
}

quint16 portSetting(const char* variable, quint16 builtIn)
{
    bool ok = false;
    const uint value = qEnvironmentVariable(variable).toUInt(&ok);
    // "8080" is taken; "abc" fails to parse, and "0" and "70000" lie outside 1 to 65535, so those
    // give builtIn. The range test comes before the cast, which would turn 70000 into 4464.
    return ok && value > 0 && value <= 65535 ? static_cast<quint16>(value) : builtIn;
}

} // namespace

QString AppConfig::pluginUrl(const QString& host)
{
    return QStringLiteral("http://%1:%2/plugins/SkelbyPlugin/").arg(host).arg(pluginPort());
}

QString AppConfig::imagesUrl(const QString& host) { return rootUrl(host) + QStringLiteral("/images"); }

QString AppConfig::rootUrl(const QString& host)
{
    const quint16 port = filesPort();
    return QStringLiteral("http://") + host + (port == 80 ? QString() : QStringLiteral(":%1").arg(port));
}

QString AppConfig::resourceUrl(const QString& host, const QString& path)
{
    // The prefix test also lets "https" addresses through.
    if (path.startsWith(QLatin1String("http")))
        return path;
    return imagesUrl(host) + QLatin1Char('/') + path;
}

QString AppConfig::chinaHost() { return setting("MARLOWFEN_CHINA_HOST", "cn.marlowfen.example"); }

QString AppConfig::overseasHost() { return setting("MARLOWFEN_OVERSEAS_HOST", "global.marlowfen.example"); }

QString AppConfig::centreRoomService() { return setting("MARLOWFEN_CENTER_ROOM_SERVICE", "center"); }

QString AppConfig::groupRoomService() { return setting("MARLOWFEN_GROUP_ROOM_SERVICE", "group"); }

quint16 AppConfig::pluginPort() { return portSetting("MARLOWFEN_PLUGIN_PORT", 9090); }

quint16 AppConfig::filesPort() { return portSetting("MARLOWFEN_FILES_PORT", 80); }

QString AppConfig::administratorsAddress() { return setting("MARLOWFEN_ADMIN_ADDRESS", "admin@localhost"); }
