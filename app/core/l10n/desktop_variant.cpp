/*
 * Turns the build's layout option into a text, and a text into a style.
 */
#include "core/l10n/desktop_variant.h"

#include "core/config/build_variant.h"

QString DesktopVariant::variant()
{
    return BuildVariant::desktopLayout() ? QStringLiteral("desktop") : QStringLiteral("s");
}

DesktopUiStyle DesktopVariant::styleOf(const QString& variant)
{
    return variant.toLower() == QLatin1String("s") ? DesktopUiStyle::Phone : DesktopUiStyle::Desktop;
}

DesktopVariant* DesktopVariant::create(QQmlEngine*, QJSEngine*)
{
    static DesktopVariant* instance = new DesktopVariant;
    // Without this the QML engine could delete the object that the static pointer still names.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
