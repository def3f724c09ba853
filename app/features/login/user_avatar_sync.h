#pragma once

#include "push_sync.h"

#include <functional>
#include <optional>
#include <utility>

// Turns "PushUserInfo" pushes into the member's new avatar: the own stored avatar and record, then the avatar
// caches, the member cache and the avatar bus.
class UserAvatarSync : public PushSync {
    Q_OBJECT

public:
    // Takes a member's new avatar into the caches and announces it; true when it was taken over.
    using RemoteAvatarApplier = std::function<QCoro::Task<bool>(QString username, QString avatar)>;

    static UserAvatarSync& instance();

    static std::optional<std::pair<QString, QString>> parseUserAvatarPayload(const QString& text);

    QCoro::Task<> apply(QString username, QString avatar);

    // Null puts the default back.
    void setRemoteAvatarApplier(RemoteAvatarApplier applier);

protected:
    QCoro::Task<> onPush(XmppPushEvent event) override;

private:
    UserAvatarSync();

    RemoteAvatarApplier m_applyRemote;
};
