/*
 * Stores the newest avatar change before emitting changed, so receivers can read it through
 * last().
 */
#include "core/state/user_avatar_bus.h"

UserAvatarBus& UserAvatarBus::instance()
{
    static auto* bus = new UserAvatarBus;
    return *bus;
}

void UserAvatarBus::publish(const QString& username, const QString& avatar)
{
    if (username.isEmpty())
        return;
    m_last = UserAvatarChange{username, avatar};
    emit changed();
}
