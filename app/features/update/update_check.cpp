/*
 * Passes the shell's mount on to UpdateService through one shared instance, which stays under C++
 * ownership so that no QML engine deletes it.
 */
#include "update_check.h"

#include "update_service.h"

void UpdateCheck::runOnMount(QQuickItem* shell) { UpdateService::checkOnMount(shell); }

UpdateCheck* UpdateCheck::create(QQmlEngine*, QJSEngine*)
{
    static UpdateCheck* instance = [] {
        auto* created = new UpdateCheck;
        QJSEngine::setObjectOwnership(created, QJSEngine::CppOwnership);
        return created;
    }();
    return instance;
}
