#include "system_installer_platform.h"

#include "build_config.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/plugin_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#include <softpub.h>
#include <wintrust.h>
#ifdef _MSC_VER
#pragma comment(lib, "wintrust")
#endif
#endif

InstallerPlatform& InstallerPlatform::current()
{
    if (InstallerPlatform* registered = PluginRegistry::get<InstallerPlatform>())
        return *registered;
    static SystemInstallerPlatform system;
    return system;
}

QString SystemInstallerPlatform::installedVersion() const { return QString::fromLatin1(BuildConfig::kVersion); }

bool SystemInstallerPlatform::hasValidCodeSignature(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw PluginError(QStringLiteral("no such file: %1").arg(path));
#ifdef Q_OS_WIN
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status == ERROR_SUCCESS;
#else
    return false;
#endif
}

void SystemInstallerPlatform::startDetached(const QString& program, const QStringList& arguments)
{
    if (!QProcess::startDetached(program, arguments))
        throw PluginError(QStringLiteral("cannot start %1").arg(program));
}

void SystemInstallerPlatform::exitProgram(int code) { QCoreApplication::exit(code); }

// No system update notification exists on the desktop; the call is kept so platforms with one can answer it.
void SystemInstallerPlatform::cancelUpdateNotification() {}
