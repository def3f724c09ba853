#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A throw-away certificate authority and a server certificate for one host (an IP address or a name), made with
// the openssl command in a directory of the test's own.
struct TestCertificates {
    QString caCertPath;
    QString serverCertPath;
    QString serverKeyPath;
    QSslCertificate ca;
    QSslCertificate serverCert;
    QSslKey serverKey;

    bool isValid() const { return !ca.isNull() && !serverCert.isNull() && !serverKey.isNull(); }

    // Writes ca.crt, server.crt and server.key into dir; an invalid result when openssl failed.
    static TestCertificates make(const QString& dir, const QString& host);
};
