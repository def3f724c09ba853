#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include <qcoro/qcorotask.h>

class AvatarService;
class XmppService;

// What the team todo controller reaches outside itself. `forApp` holds the real services; tests hand in their own.
struct TeamTodoControllerDeps {
    // The one XMPP client: its pushes keep the lists in step.
    XmppService* service = nullptr;
    // Nicknames for the notices.
    AvatarService* avatars = nullptr;
    // The names of the member's group rooms; throws when the store fails. Empty slot: no rooms.
    std::function<QCoro::Task<QStringList>(QString username)> groupRoomNames;

    static TeamTodoControllerDeps forApp(XmppService* service);
};
