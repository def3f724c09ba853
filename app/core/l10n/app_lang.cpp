/*
 * Converts the language choice to and from its stored text; a value written by appLangName reads
 * back through appLangFromSetting as the same choice.
 */
#include "core/l10n/app_lang.h"

QString appLangName(AppLang lang)
{
    switch (lang) {
    case AppLang::Zh:
        return QStringLiteral("zh");
    case AppLang::En:
        return QStringLiteral("en");
    case AppLang::System:
        // Shares the return below with values outside the enum.
        break;
    }
    return QStringLiteral("system");
}

AppLang appLangFromSetting(const QString& setting)
{
    if (setting == QLatin1String("zh"))
        return AppLang::Zh;
    if (setting == QLatin1String("en"))
        return AppLang::En;
    return AppLang::System;
}

QString toString(AppLang lang) { return QStringLiteral("AppLang.") + appLangName(lang); }
