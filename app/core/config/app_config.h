#pragma once

#include <QString>

// The server's URLs, built from a server host; the two known hosts and the two ports are settings of the
// deployment (MARLOWFEN_CHINA_HOST, MARLOWFEN_OVERSEAS_HOST, MARLOWFEN_PLUGIN_PORT and MARLOWFEN_FILES_PORT in the
// environment override the built-in values).
class AppConfig {
public:
    // "http://" + host + ":9090/plugins/SkelbyPlugin/" (the plug-in port)
    static QString pluginUrl(const QString& host);
    // "http://" + host + "/images" (the files port; ":<port>" after the host unless it is 80)
    static QString imagesUrl(const QString& host);
    // "http://" + host (the files port, as above)
    static QString rootUrl(const QString& host);
    // path unchanged when it begins with "http", else imagesUrl(host) + "/" + path (a leading "/" is kept).
    static QString resourceUrl(const QString& host, const QString& path);

    // The host for members in mainland China, Hong Kong, Macao and Taiwan; the default wherever none is stored.
    static QString chinaHost();
    static QString overseasHost();
    // The XMPP group-chat services under the XMPP domain, for rooms named with "center" and with "group"; settings
    // of the deployment too (MARLOWFEN_CENTER_ROOM_SERVICE and MARLOWFEN_GROUP_ROOM_SERVICE).
    static QString centreRoomService();
    static QString groupRoomService();
    // The port of the plug-in calls (9090) and of the static files (80); a value that is no port number counts as
    // unset.
    static quint16 pluginPort();
    static quint16 filesPort();
    // The chat address of the administrators' account, which receives safety records the server did not confirm
    // (MARLOWFEN_ADMIN_ADDRESS).
    static QString administratorsAddress();

private:
    AppConfig() = delete;
};
