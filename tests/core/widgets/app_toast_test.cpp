/*
 * Drives the toast, the text input dialog and the offline banner in a QML window and reads back
 * positions, texts and results. The timed toast test pairs a FakeClock, which decides when a toast
 * goes, with the harness, whose settle() lets the scene catch up before it is read. Dialog tests
 * go through DialogFixture, which loads a page around one dialog, opens it and keeps what it
 * finished with in the page's result property. The language is shared between tests, so the one
 * that changes it sets it back.
 */
#include "core/widgets/app_toast.h"
#include "core/l10n/language_controller.h"

#include "support/fake_clock.h"
#include "support/qml_harness.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives an empty string both for no toast and for a toast without its text item, so tests for
// absence ask current() instead.
QString shownText()
{
    QQuickItem* toast = AppToast::instance().current();
    if (!toast)
        return QString();
    auto* text = toast->findChild<QQuickItem*>(QStringLiteral("appToastText"));
    return text ? text->property("text").toString() : QString();
}

} // namespace

TEST(AppToastTest, ANewerToastReplacesTheOldOneAndKeepsItsOwnTwoSeconds)
{
    FakeClock clock;
    QmlHarness harness;
    QQuickItem* page = harness.loadQml("import QtQuick\nRectangle { color: 'white' }\n");
    ASSERT_NE(page, nullptr);

    showAppToast(page, QStringLiteral("first"));
    harness.settle();
    EXPECT_EQ(shownText(), QStringLiteral("first"));
    QQuickItem* first = AppToast::instance().current();
    // Its bottom edge 96 above the window's bottom.
    EXPECT_EQ(first->y() + first->height(), 845 - 96);
    harness.grabTo(QStringLiteral("toast"));

    // The second toast appears at 1000 after the first, so the first one's two seconds end at 2000
    // and its own at 3000. The steps below stop at 2000, 2999 and 3000.
    clock.advance(1000);
    showAppToast(page, QStringLiteral("second"));
    harness.settle();
    EXPECT_EQ(shownText(), QStringLiteral("second"));

    clock.advance(1000); // the first one's timer: removes nothing
    EXPECT_EQ(shownText(), QStringLiteral("second"));
    clock.advance(999);
    EXPECT_EQ(shownText(), QStringLiteral("second"));
    clock.advance(1);
    EXPECT_EQ(AppToast::instance().current(), nullptr);
}

TEST(AppToastTest, WithoutAWindowNothingIsShown)
{
    // An item that was put in no scene has no window, and a null item has none to ask.
    QQuickItem loose;
    showAppToast(&loose, QStringLiteral("nowhere"));
    showAppToast(nullptr, QStringLiteral("nowhere"));
    EXPECT_EQ(AppToast::instance().current(), nullptr);
}

TEST(AppToastTest, AnOpenBottomSheetKeepsTheToastAboveItsTitle)
{
    FakeClock clock;
    QmlHarness harness;
    // A short sheet along the bottom, as the desktop time sheet, and a dialog in the middle.
    QQuickItem* page = harness.loadQml("import QtQuick\nimport QtQuick.Controls\nRectangle {\n color: 'white'\n"
                                       " Popup { objectName: 'sheet'; parent: Overlay.overlay; y: parent.height - 150;"
                                       " width: parent.width; height: 150; padding: 0;"
                                       " contentItem: Text { objectName: 'sheetTitle'; text: 'Select the time' } }\n"
                                       " Popup { objectName: 'dialog'; parent: Overlay.overlay; y: 300; x: 50;"
                                       " width: 200; height: 100 }\n}\n");
    ASSERT_NE(page, nullptr);
    // A Popup is a QObject but no item, so it is looked up among the page's object children, not
    // in the item tree.
    QObject* sheet = page->findChild<QObject*>(QStringLiteral("sheet"));
    QObject* dialog = page->findChild<QObject*>(QStringLiteral("dialog"));
    ASSERT_TRUE(sheet && dialog);

    // The dialog opens first and alone. It ends at 300 + 100 = 400, far from the window's bottom,
    // so the toast must stay at its usual 845 - 96 = 749.
    QMetaObject::invokeMethod(dialog, "open");
    harness.settle();
    showAppToast(page, QStringLiteral("over a dialog"));
    harness.settle();
    QQuickItem* toast = AppToast::instance().current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->y() + toast->height(), 845 - 96);

    QMetaObject::invokeMethod(sheet, "open");
    harness.settle();
    // An open popup's content lives in the window's overlay, not below the page, so the search
    // starts at the window's content item.
    QQuickItem* title = QmlHarness::findInTree(harness.window()->contentItem(), QStringLiteral("sheetTitle"));
    ASSERT_NE(title, nullptr);
    showAppToast(title, QStringLiteral("Invalid year format"));
    harness.settle();
    toast = AppToast::instance().current();
    ASSERT_NE(toast, nullptr);
    // The sheet's top is at 845 - 150 = 695, and the toast ends 8 above it, at 687.
    EXPECT_EQ(toast->y() + toast->height(), 845 - 150 - 8);
    // Toast and title have different parents, so both are mapped to the scene before they are
    // compared.
    const QRectF titleArea = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    EXPECT_FALSE(toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height())).intersects(titleArea));
    harness.grabTo(QStringLiteral("toast-over-sheet"));
}

namespace {

// Opens the dialog in a page of its own and reports what it closed with.
struct DialogFixture {
    QmlHarness harness;
    QQuickItem* page = nullptr;
    QObject* dialog = nullptr;

    // The given text goes into the dialog's QML as it stands, so it has to be property bindings
    // split by semicolons. result starts as 'unset', which tells a dialog that has not finished
    // from one cancelled (null) or confirmed with an empty text.
    explicit DialogFixture(const QByteArray& properties)
    {
        page = harness.loadQml(
            "import QtQuick\nimport Marlowfen\nRectangle {\n color: 'white'\n property var result: 'unset'\n"
            " TextInputDialog { objectName: 'dialog'; " +
            properties + "; onFinished: r => parent.result = r }\n}\n");
        dialog = page ? page->findChild<QObject*>(QStringLiteral("dialog")) : nullptr;
        if (dialog)
            QMetaObject::invokeMethod(dialog, "open");
        harness.settle();
    }
    QQuickItem* item(const char* name) const
    {
        return dialog ? dialog->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }
    QVariant result() const { return page->property("result"); }
};

} // namespace

TEST(TextInputDialogTest, CancelGivesNothingAndConfirmGivesTheTextAsTyped)
{
    {
        DialogFixture f("title: 'Name'; initial: 'Bob'");
        ASSERT_NE(f.dialog, nullptr);
        f.harness.grabTo(QStringLiteral("text-input-dialog"));
        ASSERT_TRUE(f.harness.clickItem(f.item("textInputCancel")));
        EXPECT_TRUE(f.result().isNull());
    }
    {
        DialogFixture f("title: 'Name'; initial: ''");
        ASSERT_TRUE(f.harness.clickItem(f.item("textInputField")));
        // The blanks on both sides must come back untouched, as confirming doesn't trim.
        QMetaObject::invokeMethod(f.item("textInputField"), "insert", Q_ARG(int, 0),
                                  Q_ARG(QString, QStringLiteral("  x  ")));
        ASSERT_TRUE(f.harness.clickItem(f.item("textInputConfirm")));
        EXPECT_EQ(f.result().toString(), QStringLiteral("  x  "));
    }
    {
        DialogFixture f("title: 'Name'; initial: 'abc'");
        f.item("textInputField")->setProperty("text", QString());
        ASSERT_TRUE(f.harness.clickItem(f.item("textInputConfirm")));
        // Compared as a QVariant, because toString() would make a cancelled dialog's null look
        // like an empty text too. The field began as 'abc', so the result is not the initial text
        // either.
        EXPECT_EQ(f.result(), QVariant(QString()));
    }
}

TEST(TextInputDialogTest, EnterConfirmsAOneLineDialogAndBreaksTheLineInALongerOne)
{
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        DialogFixture one("title: 'Search'; initial: 'ark w'");
        ASSERT_TRUE(one.harness.clickItem(one.item("textInputField")));
        QTest::keyClick(one.harness.window(), key);
        one.harness.settle();
        EXPECT_EQ(one.result().toString(), QStringLiteral("ark w")) << key;

        DialogFixture several("title: 'Story'; maxLines: 5; initial: 'a'");
        ASSERT_TRUE(several.harness.clickItem(several.item("textInputField")));
        QTest::keyClick(several.harness.window(), key);
        several.harness.settle();
        // Still 'unset' means that the dialog has not finished: with several lines the key goes to
        // the text.
        EXPECT_EQ(several.result().toString(), QStringLiteral("unset")) << key;
        EXPECT_TRUE(several.item("textInputField")->property("text").toString().contains(QLatin1Char('\n'))) << key;
    }
}

TEST(TextInputDialogTest, RefusesCharactersBeyondMaxLength)
{
    DialogFixture f("title: 'Story'; maxLines: 5; maxLength: 500");
    QQuickItem* field = f.item("textInputField");
    ASSERT_NE(field, nullptr);
    // Fills the field to exactly the limit, so the b below would be character 501. Being a
    // different letter, it also shows that no earlier character gave way to it.
    field->setProperty("text", QString(500, QLatin1Char('a')));
    QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 500), Q_ARG(QString, QStringLiteral("b")));
    EXPECT_EQ(field->property("text").toString().size(), 500);
    EXPECT_FALSE(field->property("text").toString().contains(QLatin1Char('b')));
}

TEST(TextInputDialogTest, TheConfirmLabelDefaultsToSaveInTheTextsLanguage)
{
    for (const bool english : {false, true}) {
        LanguageController::instance()->setLang(english ? AppLang::En : AppLang::Zh);
        DialogFixture plain("title: 't'");
        EXPECT_EQ(plain.item("textInputConfirm")->property("text").toString(),
                  english ? QStringLiteral("Save") : QStringLiteral("保存"));
        DialogFixture ok("title: 't'; confirmLabel: 'OK'");
        EXPECT_EQ(ok.item("textInputConfirm")->property("text").toString(), QStringLiteral("OK"));
    }
    // The controller outlives this test, and the banner test below counts on Chinese text that
    // wraps at a width of 300.
    LanguageController::instance()->setLang(AppLang::Zh);
}

TEST(OfflineBannerTest, FillsItsParentAndWrapsItsText)
{
    QmlHarness harness(QSize(300, 200));
    QQuickItem* page =
        harness.loadQml("import QtQuick\nimport Marlowfen\nRectangle { color: 'white'\n OfflineBanner {} }\n");
    ASSERT_NE(page, nullptr);
    QQuickItem* banner = harness.find(QStringLiteral("offlineBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->width(), 300);
    EXPECT_GT(banner->height(), 30); // the Chinese text wraps at this width
    harness.grabTo(QStringLiteral("offline-banner"));
}
