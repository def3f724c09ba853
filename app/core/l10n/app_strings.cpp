#include "core/l10n/app_strings.h"

namespace {

// Held here until the preference store takes the LANGUAGE key over.
QString& storedLanguage()
{
    static QString value;
    return value;
}

} // namespace

QString AppStrings::languageSetting()
{
    const QString& value = storedLanguage();
    return value.isNull() ? QStringLiteral("system") : value;
}

void AppStrings::setLanguageSetting(const QString& code) { storedLanguage() = code; }

// Exact and case-sensitive on purpose: "EN" or "en " keep the Chinese texts.
bool AppStrings::en() { return languageSetting() == QLatin1String("en"); }
