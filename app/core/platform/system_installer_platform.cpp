/*
 * Carries out the installer's steps with Qt and, on Windows, the system's signature check.
 * current() asks the registry on each call, so a plug-in registered later still takes over from
 * the system object.
 */
#include "system_installer_platform.h"

#include "build_config.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/plugin_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include "core/platform/win_signer.h"
#endif

InstallerPlatform& InstallerPlatform::current()
{
    if (InstallerPlatform* registered = PluginRegistry::get<InstallerPlatform>())
        return *registered;
    static SystemInstallerPlatform system;
    return system;
}

QString SystemInstallerPlatform::installedVersion() const { return QString::fromLatin1(BuildConfig::kVersion); }

std::optional<QString> SystemInstallerPlatform::signerFingerprint(const QString& path)
{
    // A missing path or a directory raises, because an empty result already means that the
    // signature was not accepted.
    if (!QFileInfo(path).isFile())
        throw PluginError(QStringLiteral("no such file: %1").arg(path));
#ifdef Q_OS_WIN
    const std::optional<std::string> sha256 =
        WinSigner::verifiedSignerSha256(QDir::toNativeSeparators(path).toStdWString());
    if (!sha256)
        return std::nullopt;
    return QString::fromStdString(*sha256);
#else
    // With no fingerprint, isSignedByPublisher gives false for any file here.
    return std::nullopt;
#endif
}

void SystemInstallerPlatform::startDetached(const QString& program, const QStringList& arguments)
{
    if (!QProcess::startDetached(program, arguments))
        throw PluginError(QStringLiteral("cannot start %1").arg(program));
}

// exit() only tells the event loop to end; it returns, and the caller's following code still runs.
void SystemInstallerPlatform::exitProgram(int code) { QCoreApplication::exit(code); }

// No system update notification exists on the desktop; the call is kept so platforms with one can answer it.
void SystemInstallerPlatform::cancelUpdateNotification() {}
