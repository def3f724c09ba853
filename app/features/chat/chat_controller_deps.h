#pragma once

#include "features/chat/chat_models.h"
#include "models/user.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class ChatMediaUploader;
class ChatMsgDao;
class ChatNetworkStatus;
class ContactDao;
class XmppService;

// The chat server's offline queries; ChatApi is the real one.
class ChatOfflineServer {
public:
    virtual ~ChatOfflineServer() = default;
    virtual QCoro::Task<QList<ChatMessage>> getOffLineChats(qint64 beginTime, qint64 endMsgTime, QString msgIds) = 0;
    virtual QCoro::Task<QList<ChatMessage>> checkLeakMsgs(qint64 beginTime, QString msgIds) = 0;
};

// Members' public records; the avatar service is the real one.
class ChatMemberDirectory {
public:
    virtual ~ChatMemberDirectory() = default;
    virtual QCoro::Task<std::optional<User>> userOf(QString username) = 0;
    virtual QCoro::Task<QString> userAvatarOf(QString username) = 0;
    // Fetches the sender's record from the server; not awaited by the caller.
    virtual QCoro::Task<> refreshUser(QString username) = 0;
};

// The avatar and score push listeners that follow the chat's start and stop.
class ChatPushSyncs {
public:
    virtual ~ChatPushSyncs() = default;
    // Score first, then avatar.
    virtual void attach(XmppService& service) = 0;
    virtual QCoro::Task<> detachScore() = 0;
    virtual QCoro::Task<> detachAvatar() = 0;
};

// Everything the chat controller reaches outside itself. `forApp()` holds the real services; tests replace what
// they must and keep the real stores.
struct ChatControllerDeps {
    XmppService* service = nullptr;
    ChatMsgDao* store = nullptr;
    ContactDao* contacts = nullptr;
    ChatOfflineServer* server = nullptr;
    ChatMediaUploader* uploader = nullptr;
    ChatNetworkStatus* network = nullptr;
    ChatMemberDirectory* members = nullptr;
    ChatPushSyncs* pushSyncs = nullptr;
    std::function<void()> startNetworkMonitor;
    std::function<QCoro::Task<>()> clearMediaCaches;
    // The preference side of a log-out.
    std::function<QCoro::Task<>()> logoutPrefs;
    // The app's log-out after a login elsewhere: runs every stop hook, clears the account's data. Never fails.
    std::function<QCoro::Task<>()> leaveAfterOtherLogin;
    // A still picture of a local video (its path); throws when none can be made.
    std::function<QCoro::Task<QString>(QString videoPath)> makeThumbnail;
    // A local video's length in milliseconds.
    std::function<QCoro::Task<qint64>(QString videoPath)> videoDurationMs;

    static ChatControllerDeps forApp(XmppService* service);
};
