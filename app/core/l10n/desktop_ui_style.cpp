/*
 * Gives the layout style as text; any value but Phone reads as desktop.
 */
#include "core/l10n/desktop_ui_style.h"

QString toString(DesktopUiStyle style)
{
    return style == DesktopUiStyle::Phone ? QStringLiteral("DesktopUiStyle.phone")
                                          : QStringLiteral("DesktopUiStyle.desktop");
}
