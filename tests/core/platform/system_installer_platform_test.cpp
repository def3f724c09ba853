#include "core/platform/installer_platform.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/plugin_error.h"
#include "core/platform/system_installer_platform.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SystemInstallerPlatformTest, WithoutATrustCheckEveryFileCountsAsNotSigned)
{
#ifndef Q_OS_WIN
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.exe"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MZ not really a program");
    file.close();

    SystemInstallerPlatform platform;
    EXPECT_FALSE(platform.hasValidCodeSignature(path));
    EXPECT_THROW(platform.hasValidCodeSignature(dir.filePath(QStringLiteral("missing.exe"))), PluginError);
    EXPECT_FALSE(platform.installedVersion().isEmpty());
#endif
}

TEST(SystemInstallerPlatformTest, ARegisteredPlatformWins)
{
    EXPECT_NE(dynamic_cast<SystemInstallerPlatform*>(&InstallerPlatform::current()), nullptr);
    auto registered = std::make_shared<SystemInstallerPlatform>();
    PluginRegistry::set<InstallerPlatform>(registered);
    EXPECT_EQ(&InstallerPlatform::current(), registered.get());
    PluginRegistry::remove<InstallerPlatform>();
}
