#pragma once

#include "core/platform/installer_platform.h"
#include "core/platform/plugins/plugin_error.h"

#include <QFile>
#include <QStringList>

#include <optional>

// Records what the update asked of the system; nothing is ever really started or ended.
class FakeInstallerPlatform final : public InstallerPlatform {
public:
    QString version = QStringLiteral("1.0.4");
    bool signatureValid = true;
    bool checkFails = false;
    bool startFails = false;

    QStringList checkedPaths;
    QByteArray checkedContent; // the file as it was when checked
    QString startedProgram;
    QStringList startedArguments;
    std::optional<int> exitCode;
    int cancelledNotifications = 0;

    QString installedVersion() const override { return version; }
    bool hasValidCodeSignature(const QString& path) override
    {
        checkedPaths << path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            checkedContent = file.readAll();
        if (checkFails)
            throw PluginError(QStringLiteral("trust check unavailable"));
        return signatureValid;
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
