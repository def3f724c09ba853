#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class ChatController;
class QQuickItem;

// The server's answer to an account check, as far as the shell reads it.
struct AccountCheckAnswer {
    QString result;
    int locked = 0;
};

// The account the shell verifies: zone, mobile, password and XMPP resource as stored.
struct ShellAccount {
    QString zone;
    QString mobile;
    QString password;
    QString resource;
};

// Everything the main shell reaches outside itself; the app's wiring fills it. An empty slot makes its step do
// nothing. Tests hand a shell a filled copy of their own.
struct MainShellServices {
    // Update check at mount, not awaited; the updater opens its dialog over the shell while the shell still lives.
    std::function<void(QQuickItem* shell)> checkUpdate;
    // The server's account check.
    std::function<QCoro::Task<AccountCheckAnswer>(QString account, QString password, QString resource)> checkAccount;
    std::function<ShellAccount()> account;
    // Refresh of the member's own permission record with a minimum interval.
    std::function<void(qint64 minIntervalMs)> refreshSelfPerm;
    // Calls onRise for every rise of the permission version while context lives; gives the connection.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> onRise)> listenPermissionVersion;
    std::function<QCoro::Task<bool>()> isSelfLocked;
    // The one-time copy of old shared databases into the account's files.
    std::function<QCoro::Task<>()> migrateDatabases;
    std::function<QCoro::Task<>()> logout;
    std::function<ChatController*()> chatController;
    std::function<QCoro::Task<int>(ChatController*)> unreadCount;
    // The chat session's once-per-run start; the chat engine's own.
    std::function<QCoro::Task<>(ChatController*)> startChat;
    std::function<void(bool visible)> setVideoTabVisible;
    std::function<void(const QString& location)> navigate;
    std::function<void(const QString& line)> logToFile;
};
