/*
 * Exercises the QML harness by loading scenes from inline text or a resource URL, then finding
 * items by objectName, clicking, typing and taking screenshots. Each test builds its own harness,
 * so no scene carries over to the next.
 */
#include "support/qml_harness.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(QmlHarnessTest, LoadsClicksTypesAndGrabsAScreenshot)
{
    QmlHarness harness(QSize(300, 200));
    QQuickItem* root = harness.loadQml(R"(
import QtQuick
import QtQuick.Controls
Rectangle {
    color: "white"
    property int clicks: 0
    Column {
        Button { objectName: "button"; text: "Press"; onClicked: parent.parent.clicks++ }
        TextField { objectName: "field"; width: 200 }
    }
})");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(harness.click(QStringLiteral("button")));
    EXPECT_TRUE(harness.click(QStringLiteral("button")));
    // The handler reaches the counter through parent.parent, from the button over the Column to
    // the Rectangle, so wrapping the button in another item would break it.
    EXPECT_EQ(root->property("clicks").toInt(), 2);
    EXPECT_TRUE(harness.typeText(QStringLiteral("field"), QStringLiteral("hello")));
    EXPECT_EQ(harness.find(QStringLiteral("field"))->property("text").toString(), QStringLiteral("hello"));
    // An unknown name is reported as false.
    EXPECT_FALSE(harness.click(QStringLiteral("missing")));

    const QString png = harness.grabTo(QStringLiteral("harness"));
    ASSERT_FALSE(png.isEmpty());
    EXPECT_GT(QFileInfo(png).size(), 0);
    // The picture has the size given to the constructor.
    EXPECT_EQ(harness.grab().size(), QSize(300, 200));
}

TEST(QmlHarnessTest, LoadsTheAppRootViewFromTheCompiledModule)
{
    QmlHarness harness;
    QQuickItem* root = harness.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Marlowfen/SkelbyApp.qml")));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->objectName(), QStringLiteral("skelbyApp"));
    EXPECT_NE(harness.find(QStringLiteral("pageStack")), nullptr);
    EXPECT_FALSE(harness.grabTo(QStringLiteral("root-view")).isEmpty());
}

TEST(QmlHarnessTest, TheBuildVariantIsVisibleToQml)
{
    QmlHarness harness;
    QQuickItem* root =
        harness.loadQml("import QtQuick\nimport Marlowfen\nItem { property string v: BuildVariant.layoutVariant }\n");
    ASSERT_NE(root, nullptr);
    const QString v = root->property("v").toString();
    // Either value passes, because the variant depends on how the program was built.
    EXPECT_TRUE(v == QStringLiteral("phone") || v == QStringLiteral("desktop"));
}
