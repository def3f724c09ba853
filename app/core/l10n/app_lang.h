#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace AppLangs {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppLang)

// The member's language choice. Enumerators start upper-case so that QML can name them (AppLang.En).
enum class AppLang { System, Zh, En };
Q_ENUM_NS(AppLang)

} // namespace AppLangs

using AppLang = AppLangs::AppLang;

// The stored form: "system", "zh" or "en".
QString appLangName(AppLang lang);
// "zh" and "en" exactly; any other text, "system" included, is the system choice.
AppLang appLangFromSetting(const QString& setting);
// "AppLang." and the name.
QString toString(AppLang lang);
