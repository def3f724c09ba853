/*
 * Fills the slots of the contact list page with lambdas that look up the app-wide contact
 * controller each time they run, so building the struct touches no controller.
 */
#include "features/contacts/contact_list_services.h"

#include "features/contacts/contact_controller.h"
#include "features/main/app_controllers.h"

ContactListServices ContactListServices::forApp()
{
    ContactListServices s;
    s.groups = [] { return AppControllers::instance().contact()->groups(); };
    s.error = [] { return AppControllers::instance().contact()->error(); };
    // Qt drops the connection when context is destroyed, so onChange is not called for a page that
    // is gone.
    s.listenContacts = [](QObject* context, std::function<void()> onChange) {
        return QObject::connect(AppControllers::instance().contact(), &ContactController::changed, context,
                                std::move(onChange));
    };
    s.ensureLoaded = [] { return AppControllers::instance().contact()->ensureLoaded(); };
    s.refresh = [] { return AppControllers::instance().contact()->refresh(); };
    return s;
}
