/*
 * Checks that QML views show their texts in the chosen language. The first test loads one view and
 * switches the language while it is open, once from a QML button and once from C++, then reads the
 * bound texts again. The second looks at a button whose text comes from Qt Quick Controls, with a
 * new view for each language. The language controller is shared by the whole process, so each test
 * holds an AppWideLanguage that puts it back.
 */
#include "core/l10n/language_controller.h"

#include "language_scope.h"
#include "support/qml_harness.h"

#include <gtest/gtest.h>

namespace {

// Gives "<missing>" for an item that isn't found, so a wrong objectName can't be mistaken for an
// empty text.
QString textOf(const QmlHarness& harness, const char* name)
{
    QQuickItem* item = harness.find(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Leaves the app-wide controller as the test found it.
class AppWideLanguage {
public:
    AppWideLanguage()
        : m_saved(LanguageController::instance()->lang())
    {
    }
    ~AppWideLanguage() { LanguageController::instance()->setLang(m_saved); }

private:
    // Members are destroyed after the destructor's body, so setLang(m_saved) still runs while this
    // scope is in force.
    LanguageScope m_scope;
    AppLang m_saved;
};

} // namespace

TEST(AppStringsQmlTest, BoundTextsFollowALanguageSwitchWithoutReloading)
{
    // Declared before the harness, so the view is gone by the time the language is put back.
    AppWideLanguage restore;
    LanguageController::instance()->setLang(AppLang::Zh);

    QmlHarness harness(QSize(300, 200));
    // AppStrings["delete"] uses brackets because delete is a keyword in JavaScript. The other
    // bindings cover a plain text, one with two arguments, one with a number and the length of a
    // list.
    QQuickItem* root = harness.loadQml(R"(
import QtQuick
import QtQuick.Controls
import Marlowfen
Column {
    property int rules: AppStrings.houseRules.length
    Text { objectName: "plain"; text: AppStrings.cancel }
    Text { objectName: "withArguments"; text: AppStrings.deleteBy("ann", "10:00") }
    Text { objectName: "withNumber"; text: AppStrings.ebookNotesCount(3) }
    Text { objectName: "keyword"; text: AppStrings["delete"] }
    Button { objectName: "toEnglish"; text: "EN"; onClicked: LanguageController.setLang(AppLang.En) }
})");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(textOf(harness, "plain"), QStringLiteral("取消"));
    EXPECT_EQ(textOf(harness, "withArguments"), QStringLiteral("ann 10:00  删除"));
    EXPECT_EQ(textOf(harness, "withNumber"), QStringLiteral("笔记（3）"));
    EXPECT_EQ(textOf(harness, "keyword"), QStringLiteral("删除"));
    EXPECT_EQ(root->property("rules").toInt(), 15);
    harness.grabTo(QStringLiteral("texts-zh"));

    ASSERT_TRUE(harness.click(QStringLiteral("toEnglish")));
    // Lets the view catch up with the switch before its texts are read.
    harness.settle();
    EXPECT_EQ(LanguageController::instance()->lang(), AppLang::En);
    EXPECT_EQ(textOf(harness, "plain"), QStringLiteral("Cancel"));
    EXPECT_EQ(textOf(harness, "withArguments"), QStringLiteral("Delete by ann 10:00"));
    EXPECT_EQ(textOf(harness, "withNumber"), QStringLiteral("Notes (3)"));
    EXPECT_EQ(textOf(harness, "keyword"), QStringLiteral("Delete"));
    harness.grabTo(QStringLiteral("texts-en"));

    LanguageController::instance()->setLang(AppLang::Zh);
    harness.settle();
    EXPECT_EQ(textOf(harness, "plain"), QStringLiteral("取消"));
}

TEST(AppStringsQmlTest, TheToolkitsStandardButtonsSpeakTheChosenLanguage)
{
    AppWideLanguage restore;
    // Builds a new view at each call, so the language must be set before it; an open view
    // following a switch is not tested here.
    const auto cancelButtonText = [] {
        QmlHarness harness;
        QQuickItem* box = harness.loadQml(R"(
import QtQuick
import QtQuick.Controls
DialogButtonBox {
    id: box
    standardButtons: DialogButtonBox.Cancel
    property string cancelText: box.standardButton(DialogButtonBox.Cancel).text
})");
        return box ? box->property("cancelText").toString() : QStringLiteral("<no view>");
    };
    LanguageController::instance()->setLang(AppLang::Zh);
    EXPECT_EQ(cancelButtonText(), QStringLiteral("取消"));
    LanguageController::instance()->setLang(AppLang::En);
    EXPECT_EQ(cancelButtonText(), QStringLiteral("Cancel"));
}
