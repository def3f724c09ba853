#pragma once

#include <QString>

// The server's URLs, built from a server host; and the two known hosts, which are settings of the deployment
// (MARLOWFEN_CHINA_HOST and MARLOWFEN_OVERSEAS_HOST in the environment override the built-in values).
class AppConfig {
public:
    // "http://" + host + ":9090/plugins/SkelbyPlugin/"
    static QString pluginUrl(const QString& host);
    // "http://" + host + "/images"
    static QString imagesUrl(const QString& host);
    // "http://" + host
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
    // The chat address of the administrators' account, which receives safety records the server did not confirm
    // (MARLOWFEN_ADMIN_ADDRESS).
    static QString administratorsAddress();

private:
    AppConfig() = delete;
};
