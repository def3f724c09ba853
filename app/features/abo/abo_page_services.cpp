#include "features/abo/abo_page_services.h"

#include "features/abo/abo_controller.h"
#include "features/main/app_controllers.h"
#include "features/permission/check_permission.h"

#include <QPointer>

AboPageServices AboPageServices::forApp(AboController* controller)
{
    AboPageServices s;
    const QPointer<AboController> given(controller);
    const bool useGiven = controller != nullptr;
    s.controller = [given, useGiven]() -> AboController* {
        return useGiven ? given.data() : AppControllers::instance().abo();
    };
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
    return s;
}
