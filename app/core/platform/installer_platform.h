#pragma once

#include <QString>
#include <QStringList>

// What installing an update needs of the operating system. A registered plug-in (tests: a fake) wins; without one
// the app uses SystemInstallerPlatform. Failures raise PluginError.
class InstallerPlatform {
public:
    static constexpr const char* kPluginName = "installer_platform";
    virtual ~InstallerPlatform() = default;

    // The installed program's version; empty when it cannot be read.
    virtual QString installedVersion() const = 0;
    // True only when the system's trust check accepts the file's code signature. Raises when the file cannot be
    // checked at all.
    virtual bool hasValidCodeSignature(const QString& path) = 0;
    // Returns once the process has been started; raises when it could not be.
    virtual void startDetached(const QString& program, const QStringList& arguments) = 0;
    virtual void exitProgram(int code) = 0;
    // Tells the system's update notification (where there is one) that the update did not happen.
    virtual void cancelUpdateNotification() = 0;

    static InstallerPlatform& current();
};
