#pragma once

#include "core/l10n/desktop_ui_style.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The build's layout variant as a text: "s" for the phone-style build, "desktop" for the desktop build
// (the MARLOWFEN_LAYOUT build option).
class DesktopVariant : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isWindowsSBuild READ isWindowsSBuild CONSTANT)

public:
    static QString variant();
    // "s" in any case gives the phone style, every other text the desktop style.
    static DesktopUiStyle styleOf(const QString& variant);
    static DesktopUiStyle style() { return styleOf(variant()); }
    static bool isWindowsSBuild() { return style() == DesktopUiStyle::Phone; }

    static DesktopVariant* create(QQmlEngine*, QJSEngine*);

private:
    DesktopVariant() = default;
};
