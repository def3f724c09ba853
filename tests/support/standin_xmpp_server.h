#pragma once

#include "support/test_certificates.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QSslSocket;
class QTcpServer;

// A scripted stand-in for the community's XMPP service, on a loopback address of the test's own: STARTTLS with a
// test certificate, SASL PLAIN against its accounts, resource binding, the presence echo; the test can push
// stanzas, stream errors and drops at any time. Records what the client sent.
class StandinXmppServer : public QObject {
    Q_OBJECT

public:
    enum class TlsAnswer { Proceed, Failure, Silent };
    enum class Quotes { Single, Double };

    struct Script {
        bool offerStartTls = true;
        bool mechanismsBeforeTls = false;
        TlsAnswer tlsAnswer = TlsAnswer::Proceed;
        bool answerAuth = true;
        bool bindError = false;
        Quotes quotes = Quotes::Single;
        bool echoPresence = true;
        QString echoFrom; // "" echoes from the bound full address
        // Sent right after the bind answer, before the client's presence (a push during the handshake).
        QString afterBind;
        // Written in clear: right behind the first stream features, and in the same write as <proceed/> (before
        // the TLS handshake starts).
        QString clearAfterFeatures;
        QString clearAfterProceed;
        QMap<QString, QString> accounts{{QStringLiteral("alice"), QStringLiteral("secret")}};
    };

    struct Auth {
        QString user;
        QString password;
        bool encrypted = false;
    };

    StandinXmppServer(QString host, TestCertificates certificates, quint16 port = 5222);
    ~StandinXmppServer() override;

    bool isListening() const;
    QString host() const { return m_host; }
    Script& script() { return m_script; }

    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    // Client stanzas of every connection in arrival order ("<stream:stream ...>" for each stream header).
    QStringList received() const { return m_received; }
    QStringList receivedMatching(const QString& prefix) const;
    QList<Auth> auths() const { return m_auths; }
    QStringList boundResources() const { return m_boundResources; }
    int blanksReceived() const { return m_blanks; }
    bool newestIsOpen() const;

    // To the newest connection.
    void send(const QString& text);
    void sendStreamError(const QString& condition);
    void dropConnection();

private:
    struct Connection;

    void accept(QSslSocket* socket);
    void onReadyRead(Connection* c);
    void handle(Connection* c, const QString& stanza);
    void openStream(Connection* c);
    QString q(const QString& text) const;
    void write(Connection* c, const QString& text);

    QString m_host;
    TestCertificates m_certificates;
    QTcpServer* m_server = nullptr;
    Script m_script;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QStringList m_received;
    QList<Auth> m_auths;
    QStringList m_boundResources;
    int m_blanks = 0;
};
