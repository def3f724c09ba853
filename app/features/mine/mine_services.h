#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// What the "Other" page reaches outside itself; the app's wiring fills it. An empty slot makes its step do nothing
// (a missing answer counts as none, false or 0).
struct MineServices {
    // The password held for the signed-in account; none when none is held.
    std::function<std::optional<QString>()> heldPassword;
    // The signed-in member's user name; empty when signed out.
    std::function<QString()> signedInAccount;
    std::function<QCoro::Task<bool>(QString newPassword)> changePassword;
    // Bytes in the image and video caches, measured off the UI thread.
    std::function<QCoro::Task<qint64>()> cacheSize;
    // False when something could not be deleted.
    std::function<QCoro::Task<bool>()> clearCaches;
    // The stored "COUNTRY"; empty when none is stored.
    std::function<QString()> country;
    // The one way out of the account: chat stops, the account is cleared, then "/login".
    std::function<QCoro::Task<>()> logout;
    // The same way out, onto the other country's server host.
    std::function<QCoro::Task<>(QString host)> switchServer;
    std::function<QStringList()> blockedUsers;
    // Calls onChange at every change of the blocked list while context lives.
    std::function<void(QObject* context, std::function<void()> onChange)> listenBlocked;
    // The build's layout variant is the phone style (no E-Books entry).
    std::function<bool()> isPhoneStyleBuild;
    std::function<void(const QString& line)> logToFile;
    // The router's current location, for the log.
    std::function<QString()> location;

    static MineServices forApp();
};
