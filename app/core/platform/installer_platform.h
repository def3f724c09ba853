#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What installing an update needs of the operating system. A registered plug-in (tests: a fake) wins; without one
// the app uses SystemInstallerPlatform. Failures raise PluginError.
class InstallerPlatform {
public:
    static constexpr const char* kPluginName = "installer_platform";
    virtual ~InstallerPlatform() = default;

    // The installed program's version; empty when it cannot be read.
    virtual QString installedVersion() const = 0;
    // The SHA-256 of the certificate that signed the file, as 64 lower-case hexadecimal digits, when the system's
    // trust check accepts the file's code signature; nothing when it does not. Raises when the file cannot be
    // checked at all.
    virtual std::optional<QString> signerFingerprint(const QString& path) = 0;
    // Returns once the process has been started; raises when it could not be.
    virtual void startDetached(const QString& program, const QStringList& arguments) = 0;
    virtual void exitProgram(int code) = 0;
    // Tells the system's update notification (where there is one) that the update did not happen.
    virtual void cancelUpdateNotification() = 0;

    // A valid signature of any publisher is not enough: the signer's certificate must be the publisher's of this
    // deployment (publisherFingerprint). Refused when that setting is unset. Raises as signerFingerprint does.
    bool isSignedByPublisher(const QString& path);
    // The deployment setting MARLOWFEN_PUBLISHER_SHA256: the SHA-256 of the publisher's signing certificate, in
    // hexadecimal (any case, colons and blanks allowed); empty when unset.
    static QString publisherFingerprint();

    static InstallerPlatform& current();
};
