#pragma once

#include "installer_platform.h"

// The operating system's own services. Only Windows has a trust check for programs (WinSigner); elsewhere every
// file counts as not signed, so a downloaded program is never started.
class SystemInstallerPlatform final : public InstallerPlatform {
public:
    QString installedVersion() const override;
    std::optional<QString> signerFingerprint(const QString& path) override;
    void startDetached(const QString& program, const QStringList& arguments) override;
    void exitProgram(int code) override;
    void cancelUpdateNotification() override;
};
