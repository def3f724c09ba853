/*
 * Gives each QML engine the one shared theme, which C++ keeps.
 */
#include "core/theme/app_theme.h"

AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*)
{
    static AppTheme* instance = new AppTheme;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
