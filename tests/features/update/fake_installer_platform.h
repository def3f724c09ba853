#pragma once

#include "core/platform/installer_platform.h"
#include "core/platform/plugins/plugin_error.h"

#include <QFile>
#include <QStringList>

#include <optional>

// Records what the update asked of the system; nothing is ever really started or ended. While it lives, the
// deployment's publisher is kPublisher, and a valid signature is by that publisher unless `signer` says otherwise.
class FakeInstallerPlatform final : public InstallerPlatform {
public:
    static constexpr const char* kPublisher = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

    FakeInstallerPlatform() { qputenv("MARLOWFEN_PUBLISHER_SHA256", kPublisher); }
    ~FakeInstallerPlatform() override { qunsetenv("MARLOWFEN_PUBLISHER_SHA256"); }

    QString version = QStringLiteral("1.0.4");
    bool signatureValid = true;
    QString signer = QString::fromLatin1(kPublisher);
    bool checkFails = false;
    bool startFails = false;

    QStringList checkedPaths;
    QByteArray checkedContent; // the file as it was when checked
    QString startedProgram;
    QStringList startedArguments;
    std::optional<int> exitCode;
    int cancelledNotifications = 0;

    QString installedVersion() const override { return version; }
    std::optional<QString> signerFingerprint(const QString& path) override
    {
        checkedPaths << path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            checkedContent = file.readAll();
        if (checkFails)
            throw PluginError(QStringLiteral("trust check unavailable"));
        if (!signatureValid)
            return std::nullopt;
        return signer;
    }
    void startDetached(const QString& program, const QStringList& arguments) override
    {
        if (startFails)
            throw PluginError(QStringLiteral("cannot start %1").arg(program));
        startedProgram = program;
        startedArguments = arguments;
    }
    void exitProgram(int code) override { exitCode = code; }
    void cancelUpdateNotification() override { ++cancelledNotifications; }

    bool startedAnything() const { return !startedProgram.isEmpty() || exitCode.has_value(); }
};
