#include "core/l10n/app_strings.h"

#include "core/storage/app_prefs.h"

// Exact and case-sensitive on purpose: "EN" or "en " keep the Chinese texts.
bool AppStrings::en() { return AppPrefs::language() == QLatin1String("en"); }
