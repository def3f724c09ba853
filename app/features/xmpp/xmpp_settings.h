#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// Deployment values and limits of the XMPP client. One process-wide value; tests replace it.
struct XmppSettings {
    QString domain = QStringLiteral("localhost"); // the XMPP domain; the server host is never written into the stream
    quint16 port = 5222;
    // The two group-chat services under the domain: rooms whose name contains "center" and rooms whose name
    // contains "group".
    QString centreRoomService = QStringLiteral("center");
    QString groupRoomService = QStringLiteral("group");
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

    static const XmppSettings& shared();
    static void setShared(const XmppSettings& settings);
};
