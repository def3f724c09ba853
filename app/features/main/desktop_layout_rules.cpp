/*
 * Answers the views' layout questions by passing them to the style controller and DesktopLayout,
 * so no threshold or width is kept here.
 */
#include "features/main/desktop_layout_rules.h"

#include "core/l10n/ui_style_controller.h"
#include "features/main/desktop_layout.h"

// The page frame asks first, so the style controller exists from the first frame on.
bool DesktopLayoutRules::usesDesktopLayout() { return UiStyleController::instance()->usesDesktopLayout(); }

bool DesktopLayoutRules::applies(qreal windowWidth) const
{
    return DesktopLayout::applies(usesDesktopLayout(), windowWidth);
}

qreal DesktopLayoutRules::phoneFrameWidth() const { return DesktopLayout::kPhoneFrameWidth; }

qreal DesktopLayoutRules::railWidth() const { return DesktopLayout::kRailWidth; }

DesktopLayoutRules* DesktopLayoutRules::create(QQmlEngine*, QJSEngine*)
{
    static DesktopLayoutRules* instance = new DesktopLayoutRules;
    // The static object outlives any one engine, so its ownership stays with C++ and no engine
    // deletes it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
