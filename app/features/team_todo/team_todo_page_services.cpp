#include "features/team_todo/team_todo_page_services.h"

#include "features/chat/avatar_service.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/user_dao.h"
#include "features/main/app_controllers.h"
#include "features/permission/check_permission.h"
#include "features/team_todo/team_todo_controller.h"

#include <QPointer>

namespace {

QCoro::Task<QList<Friend>> friendsOf(QString owner)
{
    co_await ContactDao::instance().open();
    co_return co_await ContactDao::instance().getFriends(owner);
}

QCoro::Task<QList<Room>> groupRoomsOf(QString owner)
{
    co_await ContactDao::instance().open();
    co_return co_await ContactDao::instance().getAllGroupRooms(owner);
}

} // namespace

TeamTodoPageServices TeamTodoPageServices::forApp(TeamTodoController* controller)
{
    TeamTodoPageServices s;
    const QPointer<TeamTodoController> given(controller);
    // Kept apart from the pointer so that a given controller that has been destroyed yields null,
    // rather than silently switching the page to the app's controller.
    const bool useGiven = controller != nullptr;
    s.controller = [given, useGiven]() -> TeamTodoController* {
        return useGiven ? given.data() : AppControllers::instance().teamTodo();
    };
    s.friends = &friendsOf;
    s.groupRooms = &groupRoomsOf;
    s.users = [] { return UserDao::instance().getAllUsers(); };
    s.userOf = [](QString username) { return AvatarService::instance().userOf(std::move(username)); };
    s.cachedNickname = [](const QString& username) { return AvatarService::instance().cachedNickname(username); };
    s.checkTeamTodo = &CheckPermission::checkTeamTodo;
    return s;
}
