/*
 * Decides whether a file was signed by this deployment's publisher by comparing two certificate
 * fingerprints in one normal form, in which "AB:CD 12" becomes "abcd12".
 */
#include "core/platform/installer_platform.h"

#include <QRegularExpression>

namespace {

// Lower case, without the colons and blanks that certificate viewers put between the bytes.
QString normalized(const QString& fingerprint)
{
    static const QRegularExpression kSeparators(QStringLiteral("[:\\s]"));
    return fingerprint.toLower().remove(kSeparators);
}

} // namespace

QString InstallerPlatform::publisherFingerprint()
{
    return normalized(qEnvironmentVariable("MARLOWFEN_PUBLISHER_SHA256"));
}

bool InstallerPlatform::isSignedByPublisher(const QString& path)
{
    static const QRegularExpression kSha256(QStringLiteral("^[0-9a-f]{64}$"));
    const QString publisher = publisherFingerprint();
    // An unset or malformed setting refuses here, before the file is looked at, so an empty text
    // never counts as a match.
    if (!kSha256.match(publisher).hasMatch())
        return false;
    const std::optional<QString> signer = signerFingerprint(path);
    return signer && normalized(*signer) == publisher;
}
