/*
 * Exposes the constants of BuildConfig to C++ through static getters and to QML through one shared
 * instance.
 */
#include "core/config/build_variant.h"

#include "build_config.h"

QString BuildVariant::layoutVariant() { return QString::fromLatin1(BuildConfig::kLayoutVariant); }

bool BuildVariant::desktopLayout() { return BuildConfig::kDesktopLayout; }

QString BuildVariant::version() { return QString::fromLatin1(BuildConfig::kVersion); }

BuildVariant* BuildVariant::create(QQmlEngine*, QJSEngine*)
{
    static BuildVariant* instance = new BuildVariant;
    // Keeps the QML engine from deleting the static instance.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
