#pragma once

#include "core/config/app_config.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

// Deployment values and limits of the XMPP client. One process-wide value; tests replace it.
struct XmppSettings {
    QString domain = QStringLiteral("localhost"); // the XMPP domain; the server host is never written into the stream
    quint16 port = 5222;
    // The two group-chat services under the domain: rooms whose name contains "center" and rooms whose name
    // contains "group". Settings of the deployment (MARLOWFEN_CENTER_ROOM_SERVICE, MARLOWFEN_GROUP_ROOM_SERVICE).
    QString centreRoomService = AppConfig::centreRoomService();
    QString groupRoomService = AppConfig::groupRoomService();
    // Where safety records go by chat when the server did not confirm them; empty: nowhere (the report log keeps
    // them). A setting of the deployment (MARLOWFEN_ADMIN_ADDRESS).
    QString administratorsAddress = AppConfig::administratorsAddress();
    // Certificate authorities trusted besides the system's (a private deployment, tests).
    QList<QSslCertificate> extraCaCertificates;

    qint64 connectTimeoutMs = 20'000;
    qint64 proceedTimeoutMs = 15'000;
    qint64 tlsTimeoutMs = 15'000;
    qint64 handshakeWaitMs = 30'000; // each wait of the handshake for the server's answer
    qint64 confirmTimeoutMs = 25'000;
    qint64 keepaliveIntervalMs = 120'000;
    qint64 reconnectBaseMs = 3'000;
    // A single element larger than this ends the stream (a peer that never closes its element).
    qsizetype maxElementChars = 1 << 20;
    // What the handshake may hold of stanzas it is not waiting for (their characters are held to maxElementChars);
    // a server sending more ends the attempt.
    qsizetype handshakeHeldStanzas = 64;

    static const XmppSettings& shared();
    static void setShared(const XmppSettings& settings);
};
