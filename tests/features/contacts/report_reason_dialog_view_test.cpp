/*
 * Opens the report reason dialog inside a small QML page and checks what it hands back. The page
 * appends each result to a list, so one test can choose an option, tap beside the dialog and press
 * Escape, and then read the three outcomes in order.
 */
#include "support/account_fixture.h"
#include "support/qml_harness.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialog over a page that records what it gave.
const QByteArray kPage = R"(
import QtQuick
import Marlowfen
Rectangle {
    objectName: "page"
    property var results: []
    function ask() { dialog.open() }
    ReportReasonDialog {
        id: dialog
        onFinished: reason => parent.results = parent.results.concat([reason])
    }
})";

TEST(ReportReasonDialogView, GivesTheChosenTextInTheMembersLanguageOrNothingWhenDismissed)
{
    AccountFixture account;
    QmlHarness harness;
    // Stored before the page loads, because the texts expected below are the Chinese ones.
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("zh"))));
    QQuickItem* page = harness.loadQml(kPage);
    ASSERT_NE(page, nullptr);
    QMetaObject::invokeMethod(page, "ask");
    harness.settle();
    // The search starts at the window's content item and not at the page, so it also reaches items
    // placed outside the page's own tree.
    QQuickItem* overlay = harness.window()->contentItem();
    QQuickItem* title = QmlHarness::findInTree(overlay, QStringLiteral("reportReasonTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), "举报不当内容");
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        QQuickItem* option = QmlHarness::findInTree(overlay, QStringLiteral("reportReason_%1").arg(i));
        ASSERT_NE(option, nullptr);
        shown << option->property("text").toString();
    }
    EXPECT_EQ(shown, (QStringList{"骚扰或辱骂", "色情内容", "违法内容", "垃圾广告或诈骗", "其他"}));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("report-reason-dialog")).isEmpty());
    // Options count from 0, so this is the fourth text in the list above, and it must come back as
    // results[0].
    ASSERT_TRUE(harness.clickItem(QmlHarness::findInTree(overlay, QStringLiteral("reportReason_3"))));
    harness.settle();

    // Closed by a tap beside it: nothing.
    QMetaObject::invokeMethod(page, "ask");
    harness.settle();
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(5, 5));
    harness.settle();
    // Closed by Escape: nothing.
    QMetaObject::invokeMethod(page, "ask");
    harness.settle();
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    harness.settle();
    const QVariantList results = page->property("results").toList();
    // A dismissal still has to report once, with a null reason: three openings give three entries,
    // not one.
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].toString(), "垃圾广告或诈骗");
    EXPECT_TRUE(results[1].isNull());
    EXPECT_TRUE(results[2].isNull());
}

} // namespace
