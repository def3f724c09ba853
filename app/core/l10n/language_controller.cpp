/*
 * Holds the language choice and pushes it to the toolkit. The constructor reads the stored choice,
 * and setLang() starts storing a new one; both then go through applyToolkitLocale(), which sets
 * the default locale, swaps the process-wide translator and refreshes each live engine. Engines
 * join through create() or addEngine(), which give them the current language at once.
 */
#include "core/l10n/language_controller.h"

#include "core/storage/app_prefs.h"
#include "core/utils/async.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// The toolkit's catalogue for the current locale; one for the whole process.
void installToolkitTranslator(const QLocale& locale)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed)
        QCoreApplication::removeTranslator(installed.get());
    // Replaces and destroys the old translator, already removed above. If no catalogue loads, the
    // new one is not installed and the toolkit shows its source texts.
    installed = std::make_unique<QTranslator>();
    // The qt_ catalogue pulls in the toolkit's modules (base, declarative, multimedia).
    if (installed->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(installed.get());
}

} // namespace

LanguageController::LanguageController(QObject* parent)
    : QObject(parent)
    , m_lang(appLangFromSetting(AppPrefs::language()))
{
    applyToolkitLocale();
}

LanguageController* LanguageController::instance()
{
    static LanguageController* controller = new LanguageController(nullptr);
    return controller;
}

LanguageController* LanguageController::create(QQmlEngine* engine, QJSEngine*)
{
    LanguageController* controller = instance();
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    controller->addEngine(engine);
    return controller;
}

void LanguageController::setLang(AppLang value)
{
    if (value == m_lang)
        return;
    m_lang = value;
    // The store's memory copy changes at once, so every text read from here on is in the new language;
    // the disk follows.
    spawn(AppPrefs::setLanguage(appLangName(value)), QStringLiteral("[Language] store the choice"));
    // Done before the signal, so code that reacts to langChanged already finds the new locale.
    applyToolkitLocale();
    emit langChanged();
}

QString LanguageController::localeName() const { return m_lang == AppLang::System ? QString() : appLangName(m_lang); }

QLocale LanguageController::toolkitLocale(AppLang lang, const QLocale& system)
{
    switch (lang) {
    case AppLang::En:
        return QLocale(QLocale::English);
    case AppLang::Zh:
        return QLocale(QLocale::Chinese);
    case AppLang::System:
        break;
    }
    // A system set to British English gives English, one set to German gives Chinese.
    return system.language() == QLocale::English ? QLocale(QLocale::English) : QLocale(QLocale::Chinese);
}

void LanguageController::addEngine(QQmlEngine* engine)
{
    // An engine listed twice would be retranslated twice on each change.
    if (!engine || m_engines.contains(engine))
        return;
    m_engines.append(engine);
    engine->setUiLanguage(toolkitLocale(m_lang).name());
}

void LanguageController::applyToolkitLocale()
{
    const QLocale locale = toolkitLocale(m_lang);
    QLocale::setDefault(locale);
    installToolkitTranslator(locale);
    // Engines deleted since the last change have turned to null here and would be dereferenced in
    // the loop.
    m_engines.removeAll(nullptr);
    for (const QPointer<QQmlEngine>& engine : std::as_const(m_engines)) {
        engine->setUiLanguage(locale.name());
        engine->retranslate();
    }
}
