#include "features/team_todo/team_todo_controller_deps.h"

#include "features/chat/avatar_service.h"
#include "features/contacts/contact_dao.h"

namespace {

QCoro::Task<QStringList> groupRoomNamesOf(QString username)
{
    ContactDao& contacts = ContactDao::instance();
    // Store errors are not caught here: handleShareGroupPush keeps the team on a std::exception,
    // whereas an empty list could remove it.
    co_await contacts.open();
    const QList<Room> rooms = co_await contacts.getAllGroupRooms(username);
    QStringList names;
    for (const Room& room : rooms)
        names << room.roomName;
    co_return names;
}

} // namespace

TeamTodoControllerDeps TeamTodoControllerDeps::forApp(XmppService* service)
{
    TeamTodoControllerDeps deps;
    deps.service = service;
    deps.avatars = &AvatarService::instance();
    deps.groupRoomNames = groupRoomNamesOf;
    return deps;
}
