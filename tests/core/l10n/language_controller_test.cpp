/*
 * Drives LanguageController against the stored language preference and checks what follows from a
 * choice: the stored name, the app's own texts, and the toolkit's locale and translations. Tests
 * that build a controller first build a LanguageScope, so the preference is in a known state
 * before the constructor reads it. Destruction runs in reverse order, so the previous preference
 * is put back only after the controller is gone. The last two tests need no stored state, because
 * the functions they call get everything as arguments.
 */
#include "core/l10n/language_controller.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "language_scope.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(LanguageControllerTest, ReadsTheSettingOnceWhenCreated)
{
    // Codes match exactly: "EN" and the unknown "fr" give System just as a removed setting does,
    // and System has an empty localeName.
    const struct {
        QString setting;
        AppLang lang;
        QString localeName;
    } cases[] = {
        {QString(), AppLang::System, QString()},
        {"system", AppLang::System, QString()},
        {"zh", AppLang::Zh, "zh"},
        {"en", AppLang::En, "en"},
        {"EN", AppLang::System, QString()},
        {"fr", AppLang::System, QString()},
    };
    // One scope spans the loop, so the value it restores is the one from before the test and not
    // one written by a case.
    LanguageScope scope;
    for (const auto& c : cases) {
        scope.set(c.setting);
        LanguageController controller(nullptr);
        EXPECT_EQ(controller.lang(), c.lang) << qPrintable(c.setting);
        EXPECT_EQ(controller.localeName(), c.localeName) << qPrintable(c.setting);
        // Changing the preference under a live controller shows that lang() keeps what the
        // constructor read. For the "en" case this write changes nothing, so the other cases carry
        // the check.
        scope.set(QStringLiteral("en"));
        EXPECT_EQ(controller.lang(), c.lang) << "re-read after creation";
    }
}

TEST(LanguageControllerTest, SettingTheSameValueWritesNothingAndNotifiesNobody)
{
    // "fr" reads as System, so setLang(System) equals the current value although the stored text
    // differs. That "fr" survives shows the comparison is made on the enum and not on the stored
    // text.
    LanguageScope scope(QStringLiteral("fr"));
    LanguageController controller(nullptr);
    QSignalSpy changed(&controller, &LanguageController::langChanged);
    controller.setLang(AppLang::System);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(AppPrefs::language(), QStringLiteral("fr"));
}

TEST(LanguageControllerTest, ANewValueIsStoredByNameAndTheTextsFollowAtOnce)
{
    // With the preference removed the controller starts at System, so the first setLang(En) is a
    // real change.
    LanguageScope scope;
    LanguageController controller(nullptr);
    QSignalSpy changed(&controller, &LanguageController::langChanged);

    controller.setLang(AppLang::En);
    EXPECT_EQ(AppStrings::cancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(AppPrefs::language(), QStringLiteral("en"));

    controller.setLang(AppLang::Zh);
    EXPECT_EQ(AppStrings::cancel(), QStringLiteral("取消"));
    EXPECT_EQ(AppPrefs::language(), QStringLiteral("zh"));

    controller.setLang(AppLang::System);
    // System gives the same text here as Zh did, so only the stored name and the signal count show
    // that this third call was a change.
    EXPECT_EQ(AppStrings::cancel(), QStringLiteral("取消"));
    EXPECT_EQ(AppPrefs::language(), QStringLiteral("system"));
    EXPECT_EQ(changed.count(), 3);
}

TEST(LanguageControllerTest, TheToolkitsOwnTextsFollowTheChosenLocale)
{
    LanguageScope scope;
    LanguageController controller(nullptr);
    controller.setLang(AppLang::Zh);
    // A default-constructed QLocale takes the application-wide default, so this reads what
    // setLang() set globally.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));

    controller.setLang(AppLang::En);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    // translate() gives the source text back when no translator has an entry, so the Chinese
    // translation must no longer be in effect.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST(LanguageControllerTest, TheSystemChoiceTakesTheSupportedLocaleOfTheSystemsLanguage)
{
    const struct {
        const char* system;
        QLocale::Language language;
    } cases[] = {
        {"en_GB", QLocale::English}, {"en_US", QLocale::English}, {"zh_TW", QLocale::Chinese},
        {"zh_CN", QLocale::Chinese}, {"de_DE", QLocale::Chinese}, // neither supported: the first supported one
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageController::toolkitLocale(AppLang::System, QLocale(c.system)).language(), c.language)
            << c.system;
    // An explicit choice wins over the system locale passed as the second argument.
    EXPECT_EQ(LanguageController::toolkitLocale(AppLang::En, QLocale("zh_CN")).language(), QLocale::English);
    EXPECT_EQ(LanguageController::toolkitLocale(AppLang::Zh, QLocale("en_US")).language(), QLocale::Chinese);
}

TEST(LanguageControllerTest, NamesAndTextForms)
{
    // These names are also the stored form, so renaming one would make settings already saved read
    // back as System.
    EXPECT_EQ(appLangName(AppLang::System), QStringLiteral("system"));
    EXPECT_EQ(appLangName(AppLang::Zh), QStringLiteral("zh"));
    EXPECT_EQ(appLangName(AppLang::En), QStringLiteral("en"));
    EXPECT_EQ(toString(AppLang::En), QStringLiteral("AppLang.en"));
}
