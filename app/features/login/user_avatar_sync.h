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

    // The applier takes a member's avatar into the caches; empty: the member cache and the avatar bus only.
    explicit UserAvatarSync(RemoteAvatarApplier applier = {});

    static std::optional<std::pair<QString, QString>> parseUserAvatarPayload(const QString& text);

    QCoro::Task<> apply(QString username, QString avatar);

protected:
    QCoro::Task<> onPush(XmppPushEvent event) override;

private:
    RemoteAvatarApplier m_applyRemote;
};
