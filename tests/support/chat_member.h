#pragma once

#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "features/chat/chat_controller_deps.h"

#include "support/run_task.h"

#include <QDir>
#include <QString>

// One chat member of a process of its own (the end-to-end test's peers, the walk-through's members).
struct ChatMemberLogin {
    QString user;
    QString mobile;
    QString password;
    QString nickname;
};

// The member's preferences in prefsFolder and databases in dataFolder, signed in against host as a login leaves
// them. The plug-ins (the secure store) are the caller's. False when a step did not end.
inline bool signInChatMember(const QString& prefsFolder, const QString& dataFolder, const QString& host,
                             const ChatMemberLogin& login)
{
    AppPrefs::setStoreFolder(prefsFolder);
    if (!runVoidTask(AppPrefs::init()))
        return false;
    QDir().mkpath(dataFolder);
    setDatabasesPath(dataFolder);
    return runVoidTask(AppPrefs::setServerHost(host)) &&
           runVoidTask(AppPrefs::setLoginedData(login.user, QStringLiteral("86"), login.mobile, login.password,
                                                login.nickname, QString()));
}

// The app's chat wiring for the member, without starting the app-wide network monitor.
inline ChatControllerDeps chatMemberDeps(XmppService* service)
{
    ChatControllerDeps deps = ChatControllerDeps::forApp(service);
    deps.startNetworkMonitor = [] {};
    return deps;
}
