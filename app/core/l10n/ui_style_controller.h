#pragma once

#include "core/l10n/desktop_ui_style.h"

#include <QObject>
#include <QQmlEngine>

// The layout style of the build, fixed for the whole run: it never changes and never notifies.
class UiStyleController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(DesktopUiStyles::DesktopUiStyle style READ style CONSTANT)
    Q_PROPERTY(bool usesDesktopLayout READ usesDesktopLayout CONSTANT)

public:
    // The parent is not optional so that QML takes the app-wide instance from create().
    explicit UiStyleController(QObject* parent);

    // The app-wide controller, created on first use; QML's UiStyleController is this one.
    static UiStyleController* instance();
    static UiStyleController* create(QQmlEngine*, QJSEngine*);

    DesktopUiStyle style() const { return m_style; }
    // Takes the style from the build's layout variant again; reads no preference and does not notify.
    void loadFromPrefs();
    // The desktop style on a desktop platform (Windows, and desktop Linux alike).
    bool usesDesktopLayout() const;
    static bool usesDesktopLayout(DesktopUiStyle style, bool desktopPlatform);

private:
    DesktopUiStyle m_style;
};
