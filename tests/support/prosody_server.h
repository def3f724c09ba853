#pragma once

#include "support/test_certificates.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Prosody from the system, run by the test on a loopback address of its own with a throw-away configuration,
// data folder, certificate and accounts. No system service is touched.
class ProsodyServer {
public:
    struct Options {
        QMap<QString, QString> accounts;               // user name -> password at "localhost"
        QString roomService = QStringLiteral("group"); // group-chat component "<roomService>.localhost"
        QMap<QString, QStringList> roomMembers;        // room name -> member user names
        // The server-push endpoint's HTTP port on the host; 0: none. A POST to pushUrl() with the body
        // "<members joined by ,>\n<type>\n<jsonStr>" sends an IQ push from the server domain to every online
        // resource of those members, as the community's server does.
        quint16 pushPort = 0;
        // When set, every one-to-one chat message with a body that Prosody routes is appended to this file as one
        // JSON line: from, to (user names), body, id, msgType, create_time, and offline (the addressee had no
        // session), so a stand-in server can answer delivery checks and offline syncs from what really passed.
        QString archivePath;
    };

    static bool isInstalled();

    ProsodyServer(QString host, Options options);
    ~ProsodyServer();

    // Writes the configuration, certificate and accounts; false (with why()) when something failed.
    bool prepare();
    // Starts Prosody and waits (real time, at most timeoutMs) until it accepts connections.
    bool start(int timeoutMs = 20000);
    void stop();

    QString host() const { return m_host; }
    QString pushUrl() const;
    const TestCertificates& certificates() const { return m_certificates; }
    QString why() const { return m_why; }
    QString logText() const;
    // Gives an account a new password (the server's password change reaching XMPP); false (with why()) on failure.
    bool setPassword(const QString& user, const QString& password);

private:
    bool run(const QStringList& args);

    QString m_host;
    Options m_options;
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    std::unique_ptr<QProcess> m_process;
    QString m_why;
};
