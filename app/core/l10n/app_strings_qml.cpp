#include "core/l10n/app_strings_qml.h"

#include "core/l10n/app_strings_calls.h"
#include "core/l10n/language_controller.h"

AppStringsQml::AppStringsQml(QQmlEngine* engine)
{
    auto* calls = new AppStringsCalls(this);
    QJSEngine::setObjectOwnership(calls, QJSEngine::CppOwnership);
    m_calls = engine->newQObject(calls);
    connect(LanguageController::instance(), &LanguageController::langChanged, this, &AppStringsQml::languageChanged);
}

// One per engine: the function properties belong to the engine that calls them.
AppStringsQml* AppStringsQml::create(QQmlEngine* engine, QJSEngine*) { return new AppStringsQml(engine); }
