#pragma once

#include "core/network/http_request.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

#include <qcoro/qcorotask.h>

class InstallerPlatform;

// Downloads the Windows installer, accepts it only when it is large enough and signed by this deployment's
// publisher, and hands over to it.
class UpdateInstaller {
public:
    static constexpr qint64 kMinimumBytes = 5 * 1024 * 1024; // a file of exactly this size is refused
    static constexpr qint64 kConnectTimeoutMs = 30'000;
    static constexpr qint64 kReceiveTimeoutMs = 120'000;
    static constexpr int kAttempts = 2;

    static QStringList installerArguments();

    enum class Outcome {
        Started,    // the installer runs and the program was asked to exit with 0
        Failed,     // no accepted installer; nothing was started
        DialogGone, // an accepted installer, but nobody is waiting for it any more; nothing was started
    };

    struct Hooks {
        std::function<bool()> isShown;  // whether the dialog that asked is still open
        HttpRequest::Progress progress; // every progress report of every attempt
    };

    // The download goes into a folder of its own inside tempRoot that only this user can write, under a name of
    // its own; that same path is checked and started. Refused or unused files are deleted. Never throws.
    static QCoro::Task<Outcome> downloadAndInstall(QString url, InstallerPlatform& platform, Hooks hooks,
                                                   QString tempRoot = QDir::tempPath());
};
