/*
 * Binds the happiness page's slots to the app: loading, reading and listening go to the shared ABO
 * controller, visibility to CheckPermission. The controller is looked up when a slot is called,
 * not when it is filled.
 */
#include "features/user_detail/user_happy_services.h"

#include "features/main/app_controllers.h"
#include "features/permission/check_permission.h"

UserHappyServices UserHappyServices::forApp()
{
    UserHappyServices s;
    s.loadDashboard = [](QString username) { return AppControllers::instance().abo()->loadDashboard(username); };
    s.dashboardView = [](QString username) { return AppControllers::instance().abo()->dashboardView(username); };
    s.listenDashboard = [](QObject* context, std::function<void()> onChange) {
        // Passing context as the receiver makes Qt drop the connection when context is destroyed.
        return QObject::connect(AppControllers::instance().abo(), &AboController::changed, context,
                                [onChange = std::move(onChange)] { onChange(); });
    };
    s.canSee = [](QString chatName, QString username, QString key) {
        return CheckPermission::checkCanSee(std::move(chatName), std::move(username), std::move(key));
    };
    return s;
}
