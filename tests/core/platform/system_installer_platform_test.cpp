/*
 * Tests how an installer file's signer is read and judged. The system implementation runs on a
 * real temporary file, and InstallerPlatform::current() is checked with and without a registry
 * entry. A fake signer then feeds the base class's publisher check, which compares the signer with
 * a fingerprint from an environment variable that the test sets or clears for each case.
 */
#include "core/platform/installer_platform.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/plugin_error.h"
#include "core/platform/system_installer_platform.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
    // An unsigned file and a missing one give different results: no fingerprint for the first, a
    // PluginError for the second.
    EXPECT_EQ(platform.signerFingerprint(path), std::nullopt);
    EXPECT_THROW(platform.signerFingerprint(dir.filePath(QStringLiteral("missing.exe"))), PluginError);
    EXPECT_FALSE(platform.installedVersion().isEmpty());
#endif
}

TEST(SystemInstallerPlatformTest, ARegisteredPlatformWins)
{
    EXPECT_NE(dynamic_cast<SystemInstallerPlatform*>(&InstallerPlatform::current()), nullptr);
    // Same class as the default, so the address comparison below is what tells the registered
    // object from the fallback.
    auto registered = std::make_shared<SystemInstallerPlatform>();
    PluginRegistry::set<InstallerPlatform>(registered);
    EXPECT_EQ(&InstallerPlatform::current(), registered.get());
    // The registry is shared by the whole process, so an entry left here would still be found by
    // later tests.
    PluginRegistry::remove<InstallerPlatform>();
}

namespace {

// A signer whose answer the test sets.
class FakeSigner final : public InstallerPlatform {
public:
    std::optional<QString> signer;

    QString installedVersion() const override { return {}; }
    std::optional<QString> signerFingerprint(const QString&) override { return signer; }
    void startDetached(const QString&, const QStringList&) override {}
    void exitProgram(int) override {}
    void cancelUpdateNotification() override {}
};

} // namespace

TEST(InstallerPlatformTest, OnlyTheDeploymentsPublisherIsAccepted)
{
    const QString publisher = QStringLiteral("ab").repeated(32);
    // 31 times "AB:" plus "AB" makes 95 characters: the same 64 hex digits as publisher, but in
    // upper case and with 31 colons.
    const QString viewerForm = QStringLiteral("AB:").repeated(31) + QStringLiteral("AB");
    struct Case {
        const char* name;
        std::optional<QString> setting; // none: unset
        std::optional<QString> signer;  // none: no valid signature
        bool accepted;
    };
    // In the last case setting and signer are both "ab": equal, yet too short for a fingerprint,
    // so a match alone must not be enough.
    const std::vector<Case> cases = {
        {"the publisher", publisher, publisher, true},
        {"the setting as a certificate viewer writes it", viewerForm, publisher, true},
        {"another publisher's valid signature", publisher, QStringLiteral("cd").repeated(32), false},
        {"no valid signature", publisher, std::nullopt, false},
        {"setting unset", std::nullopt, publisher, false},
        {"setting empty", QString(), publisher, false},
        {"setting not a fingerprint", QStringLiteral("ab"), QStringLiteral("ab"), false},
    };
    FakeSigner platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting)
            qputenv("MARLOWFEN_PUBLISHER_SHA256", c.setting->toUtf8());
        else
            qunsetenv("MARLOWFEN_PUBLISHER_SHA256");
        platform.signer = c.signer;
        EXPECT_EQ(platform.isSignedByPublisher(QStringLiteral("setup.exe")), c.accepted);
    }
    qunsetenv("MARLOWFEN_PUBLISHER_SHA256");
}
