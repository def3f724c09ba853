/*
 * Builds a small certificate chain by running the openssl program three times in one directory,
 * then loads the results into Qt's certificate and key types. The steps depend on each other's
 * files: the authority first, then the server's key and request, then the signed server
 * certificate. A failure at any step leaves the returned object invalid instead of throwing, so
 * callers check isValid().
 */
#include "support/test_certificates.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>

namespace {

// Runs one command and blocks until it ends, for at most 30 seconds. File names in args are
// relative to dir. A program that can't be started, a timeout, a crash and a non-zero exit code
// all give false, with the error output logged.
bool openssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << "openssl failed:" << args.join(u' ') << p.readAllStandardError();
        return false;
    }
    return true;
}

// An unreadable file gives empty bytes, from which Qt makes a null certificate or key, so
// isValid() turns false.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TestCertificates TestCertificates::make(const QString& dir, const QString& host)
{
    TestCertificates result;
    // Shared by both key-making commands. -nodes writes the keys without a passphrase, so openssl
    // does not stop to ask for one.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile ext(dir + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return result;
    const bool isIp = QHostAddress(host).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol;
    ext.write(QStringLiteral("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:%1%2\n")
                  .arg(host, isIp ? QStringLiteral(",IP:") + host : QString())
                  .toUtf8());
    // Writes out the buffered text; the last command reads this file from another process.
    ext.close();
    // The && chain stops at the first failure, so no step runs without its input files. Both
    // certificates last 2 days, so they are to be made anew for a test run rather than kept.
    const bool ok =
        openssl(dir,
                QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                    QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                QStringLiteral("ca.crt"), QStringLiteral("-subj"),
                                QStringLiteral("/CN=Marlowfen Test CA"), QStringLiteral("-days"), QStringLiteral("2"),
                                QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}) &&
        openssl(dir, QStringList{QStringLiteral("req")} + ec +
                         QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                     QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                     QStringLiteral("/CN=") + host}) &&
        openssl(dir, QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                                 QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                                 QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                                 QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
                                 QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
    // The paths are still empty here, even if some files were already written.
    if (!ok)
        return result;
    result.caCertPath = dir + QStringLiteral("/ca.crt");
    result.serverCertPath = dir + QStringLiteral("/server.crt");
    result.serverKeyPath = dir + QStringLiteral("/server.key");
    result.ca = QSslCertificate(readAll(result.caCertPath));
    result.serverCert = QSslCertificate(readAll(result.serverCertPath));
    // QSslKey has to be told the algorithm, and Ec must agree with the key type requested above; a
    // mismatch gives a null key.
    result.serverKey = QSslKey(readAll(result.serverKeyPath), QSsl::Ec);
    return result;
}
