#pragma once

#include "core/l10n/app_strings.h"

// Sets the LANGUAGE setting for one test and puts the previous one back afterwards.
class LanguageScope {
public:
    explicit LanguageScope(const QString& code = QString())
        : m_saved(AppStrings::languageSetting())
    {
        AppStrings::setLanguageSetting(code);
    }
    ~LanguageScope() { AppStrings::setLanguageSetting(m_saved); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

    void set(const QString& code) { AppStrings::setLanguageSetting(code); }

private:
    QString m_saved;
};
