/*
 * Fills the table of functions through which the pages reach the controller, the server, the
 * preferences and the permission checks. Apart from the controller handed in, nothing is looked up
 * while the table is built: each slot finds its target when called, so later changes to the
 * preferences are seen.
 */
#include "features/abo/abo_page_services.h"

#include "core/storage/app_prefs.h"
#include "features/abo/abo_controller.h"
#include "features/main/app_controllers.h"
#include "features/main/desktop_layout_rules.h"
#include "features/permission/check_permission.h"
#include "features/permission/permission_version.h"
#include "features/team_todo/team_todo_api.h"

#include <QPointer>

AboPageServices AboPageServices::forApp(AboController* controller)
{
    AboPageServices s;
    const QPointer<AboController> given(controller);
    // Remembers whether a controller was handed in, which the QPointer alone cannot tell once that
    // controller is destroyed. The slot then returns null and does not switch over to the app's
    // controller.
    const bool useGiven = controller != nullptr;
    s.controller = [given, useGiven]() -> AboController* {
        return useGiven ? given.data() : AppControllers::instance().abo();
    };
    // Holds its own copy of the controller slot, as do the next two. Replacing s.controller
    // afterwards does not redirect them.
    s.saveItem = [c = s.controller](QString plate, AboItem item) {
        return c()->saveItem(std::move(plate), std::move(item));
    };
    s.deleteItem = [c = s.controller](QString plate, AboItem item) {
        return c()->deleteItem(std::move(plate), std::move(item));
    };
    s.finishItem = [c = s.controller](QString plate, AboItem item) {
        return c()->finishItem(std::move(plate), std::move(item));
    };
    s.canChangeAbo = &CheckPermission::checkCanChangeABO;
    s.canSee = [](QString member, QString key) { return CheckPermission::checkCanSee(member, member, key); };
    s.saveHappyTest = [](HappyTestInput input) { return AboApi::instance().saveHappyTest(std::move(input)); };
    s.happyBaseFromWeb = [](QString username) { return AboApi::instance().getHappyBaseFromWeb(std::move(username)); };
    s.desktopStyle = &DesktopLayoutRules::usesDesktopLayout;
    s.username = &AppPrefs::username;
    s.roleId = &AppPrefs::roleId;
    s.hasTeamTodo = &AppPrefs::hasTeamTodo;
    s.setHasTeamTodo = &AppPrefs::setHasTeamTodo;
    s.checkTeamTodo = &CheckPermission::checkTeamTodo;
    // This lambda is itself a coroutine, so it captures nothing: captures would live in the lambda
    // object and not in the coroutine, while the username parameter is kept for the whole wait.
    s.teamCount = [](QString username) -> QCoro::Task<int> {
        const QList<TTDTeam> teams = co_await TeamTodoApi::instance().getAllTeams(std::move(username));
        co_return static_cast<int>(teams.size());
    };
    s.listenPermissionVersion = [](QObject* context, std::function<void()> onChange) {
        return QObject::connect(&PermissionVersion::instance(), &PermissionVersion::changed, context,
                                std::move(onChange));
    };
    return s;
}
