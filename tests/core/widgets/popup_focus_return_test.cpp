/*
 * Checks which item gets the keyboard back when a popup is closed with Escape. The page is loaded
 * into the harness window, popups are opened by calling their QML method and closed by a key click
 * on the window, as a user would do it. Opening, closing and the return of focus can take several
 * turns of the event loop, so the helpers poll for the state they need.
 */
#include "support/qml_harness.h"
#include "support/wait_until.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A page's text field under two popups that take the keys, the second opened over the first.
const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
Item {
    TextField { objectName: "field"; width: 200 }
    Popup {
        objectName: "outer"
        focus: true
        width: 200; height: 200
        TextField { objectName: "inner"; width: 100; focus: true }
    }
    Popup { objectName: "over"; focus: true; width: 100; height: 100 }
})";

struct PopupFocusReturnTest : ::testing::Test {
    QmlHarness harness;
    QQuickItem* page = nullptr;

    void SetUp() override { ASSERT_NE(page = harness.loadQml(kPage), nullptr); }
    QObject* popup(const char* name) { return page->findChild<QObject*>(QString::fromLatin1(name)); }
    QQuickItem* item(const char* name)
    {
        // The search starts at the window's content item and not at the page, because an open
        // popup's content hangs in the window's overlay, outside the page's own item tree.
        return QmlHarness::findInTree(harness.window()->contentItem(), QString::fromLatin1(name));
    }
    void open(const char* name)
    {
        QMetaObject::invokeMethod(popup(name), "open");
        // "opened" turns true only when the enter transition is over. A failed ASSERT in this
        // helper leaves the helper, not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return popup(name)->property("opened").toBool(); })) << name;
    }
    bool escapeCloses(const char* name)
    {
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        harness.settle();
        // "visible" stays true while the exit transition runs, so the wait ends when the popup is
        // really gone.
        return waitUntil([&] { return !popup(name)->property("visible").toBool(); });
    }
    bool focused(QQuickItem* item) const
    {
        return waitUntil([&] { return item->hasActiveFocus(); });
    }
};

TEST_F(PopupFocusReturnTest, AClosedPopupGivesTheKeysBackToThePagesField)
{
    item("field")->forceActiveFocus();
    open("outer");
    EXPECT_FALSE(item("field")->hasActiveFocus());
    ASSERT_TRUE(escapeCloses("outer"));
    ASSERT_TRUE(focused(item("field")));
    // A typed letter shows that keys reach the field, which the focus flag alone would not prove.
    QTest::keyClick(harness.window(), Qt::Key_A);
    EXPECT_EQ(item("field")->property("text").toString(), "a");
}

TEST_F(PopupFocusReturnTest, APopupOverAnotherGivesTheKeysToTheOneBelowThenToThePage)
{
    item("field")->forceActiveFocus();
    open("outer");
    // Looked up once the popup is open, when its content is part of the window's item tree.
    QQuickItem* inner = item("inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(focused(inner));
    open("over");
    ASSERT_TRUE(escapeCloses("over"));
    ASSERT_TRUE(focused(inner));
    ASSERT_TRUE(escapeCloses("outer"));
    ASSERT_TRUE(focused(item("field")));
}

TEST_F(PopupFocusReturnTest, AFieldHiddenMeanwhileIsNotGivenTheKeys)
{
    item("field")->forceActiveFocus();
    open("outer");
    item("field")->setVisible(false);
    ASSERT_TRUE(escapeCloses("outer"));
    // That something does not happen cannot be polled for, so the event loop gets time to settle
    // before the checks; a late return of focus would show up here.
    harness.settle();
    EXPECT_FALSE(item("field")->hasActiveFocus());
    // A window without a focused item of its own reports its content item.
    EXPECT_EQ(harness.window()->activeFocusItem(), harness.window()->contentItem());
}

} // namespace
