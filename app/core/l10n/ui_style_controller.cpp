/*
 * Answers whether to use the desktop layout, from the build's style and the platform compiled for;
 * instance() and create() give C++ and QML the same object.
 */
#include "core/l10n/ui_style_controller.h"

#include "core/l10n/desktop_variant.h"

namespace {

// Android defines Q_OS_LINUX as well, so it is excluded by name; it counts as no desktop, and so
// does macOS.
constexpr bool kDesktopPlatform =
#if defined(Q_OS_WIN) || (defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID))
    true;
#else
    false;
#endif

} // namespace

UiStyleController::UiStyleController(QObject* parent)
    : QObject(parent)
    , m_style(DesktopVariant::style())
{
    loadFromPrefs();
}

UiStyleController* UiStyleController::instance()
{
    static UiStyleController* controller = new UiStyleController(nullptr);
    return controller;
}

UiStyleController* UiStyleController::create(QQmlEngine*, QJSEngine*)
{
    UiStyleController* controller = instance();
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

void UiStyleController::loadFromPrefs() { m_style = DesktopVariant::style(); }

bool UiStyleController::usesDesktopLayout() const { return usesDesktopLayout(m_style, kDesktopPlatform); }

bool UiStyleController::usesDesktopLayout(DesktopUiStyle style, bool desktopPlatform)
{
    // The desktop style on Android still gives false, since both conditions must hold.
    return desktopPlatform && style == DesktopUiStyle::Desktop;
}
