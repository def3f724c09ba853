#pragma once

#include "core/l10n/app_lang.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// The member's language choice, kept in the LANGUAGE preference. A change takes effect at once: the app's
// texts (AppStrings) follow the setting, and the toolkit's own texts (dialog buttons, pickers) follow
// the locale of the choice (process-wide: the last choice applied wins).
class LanguageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppLangs::AppLang lang READ lang WRITE setLang NOTIFY langChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY langChanged)

public:
    // Reads the LANGUAGE preference once and applies its locale. The parent is not optional so that QML
    // takes the app-wide instance from create() instead of building one of its own.
    explicit LanguageController(QObject* parent);

    // The app-wide controller, created on first use; QML's LanguageController is this one.
    static LanguageController* instance();
    static LanguageController* create(QQmlEngine* engine, QJSEngine*);

    AppLang lang() const { return m_lang; }
    // Stores the choice and notifies; the same value again does nothing.
    Q_INVOKABLE void setLang(AppLangs::AppLang value);

    // The locale the choice sets for the app view: "" for the system's (none set), else "zh" or "en".
    QString localeName() const;
    // The locale the toolkit's own texts follow; "system" picks the supported one matching the
    // system's language (zh and en, in this order; zh when neither matches).
    static QLocale toolkitLocale(AppLang lang, const QLocale& system = QLocale::system());

    // Engines whose bindings are refreshed when the locale changes.
    void addEngine(QQmlEngine* engine);

signals:
    void langChanged();

private:
    void applyToolkitLocale();

    AppLang m_lang = AppLang::System;
    QList<QPointer<QQmlEngine>> m_engines;
};
