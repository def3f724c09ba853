#pragma once

#include "core/storage/app_prefs.h"

#include "support/run_task.h"

#include <QVariant>

// Sets the LANGUAGE preference for one test (a null code removes it) and puts the previous value back afterwards.
class LanguageScope {
public:
    explicit LanguageScope(const QString& code = QString())
        : m_saved(AppPrefs::value(QString::fromLatin1(AppPrefs::kLanguage)))
    {
        set(code);
    }
    ~LanguageScope()
    {
        if (m_saved.isValid())
            runVoidTask(AppPrefs::setLanguage(m_saved.toString()));
        else
            runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kLanguage)));
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

    void set(const QString& code)
    {
        if (code.isNull())
            runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kLanguage)));
        else
            runVoidTask(AppPrefs::setLanguage(code));
    }

private:
    QVariant m_saved;
};
