#include "support/qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// The ring's turning animation: the one animation object below the ring.
QObject* turning(QQuickItem* ring)
{
    for (QObject* child : ring->findChildren<QObject*>()) {
        if (child->metaObject()->indexOfProperty("loops") >= 0)
            return child;
    }
    return nullptr;
}

} // namespace

// A ring that is not shown must not animate: a running animation repaints the whole window every frame.
TEST(BusyIndicatorDotTest, TurnsOnlyWhileShown)
{
    QmlHarness harness(QSize(100, 60));
    ASSERT_NE(harness.loadQml("import QtQuick\nimport Marlowfen\nItem {\n"
                              "  property bool busy: false\n"
                              "  BusyIndicatorDot { objectName: 'shown' }\n"
                              "  Item { visible: busy; BusyIndicatorDot { objectName: 'inHidden' } }\n"
                              "}\n"),
              nullptr);
    QQuickItem* shown = harness.find(QStringLiteral("shown"));
    QQuickItem* inHidden = harness.find(QStringLiteral("inHidden"));
    ASSERT_TRUE(shown && inHidden);
    ASSERT_TRUE(turning(shown) && turning(inHidden));
    EXPECT_TRUE(turning(shown)->property("running").toBool());
    EXPECT_FALSE(turning(inHidden)->property("running").toBool());

    harness.root()->setProperty("busy", true);
    EXPECT_TRUE(turning(inHidden)->property("running").toBool());
    shown->setVisible(false);
    EXPECT_FALSE(turning(shown)->property("running").toBool());
}
