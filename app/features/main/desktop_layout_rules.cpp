#include "features/main/desktop_layout_rules.h"

#include "core/config/build_variant.h"
#include "core/platform/platform_service.h"
#include "features/main/desktop_layout.h"

bool DesktopLayoutRules::usesDesktopLayout() { return PlatformService::isDesktop() && BuildVariant::desktopLayout(); }

bool DesktopLayoutRules::applies(qreal windowWidth) const
{
    return DesktopLayout::applies(usesDesktopLayout(), windowWidth);
}

qreal DesktopLayoutRules::phoneFrameWidth() const { return DesktopLayout::kPhoneFrameWidth; }

qreal DesktopLayoutRules::railWidth() const { return DesktopLayout::kRailWidth; }

DesktopLayoutRules* DesktopLayoutRules::create(QQmlEngine*, QJSEngine*)
{
    static DesktopLayoutRules* instance = new DesktopLayoutRules;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
