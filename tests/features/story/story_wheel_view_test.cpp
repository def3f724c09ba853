/*
 * Sends wheel events to a StoryWheel in a QML window and checks which item it comes to rest on.
 * The fixture loads a wheel from 1 to 12 resting on 6, and turn() sends one event to its middle
 * and lets the view settle. One test feeds angles, where 120 units make a notch, and the other
 * pixel travel measured in item heights.
 */
#include "support/qml_harness.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A wheel of the months, resting on June; it reports where it settles.
class StoryWheelViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<QmlHarness>();
        root = harness->loadQml("import QtQuick\nimport Marlowfen\nRectangle {\n color: 'white'\n"
                                " property int settledAt: 0\n"
                                " StoryWheel { objectName: 'months'; from: 1; to: 12; value: 6;"
                                " onSettled: v => parent.settledAt = v }\n}\n");
        ASSERT_NE(root, nullptr);
        harness->settle();
        wheel = harness->find(QStringLiteral("months"));
        ASSERT_NE(wheel, nullptr);
        ASSERT_EQ(selected(), 6);
    }

    int selected() const { return wheel->property("selected").toInt(); }

    // One wheel event over the wheel's middle: an angle (a mouse's notches) or a pixel travel (a touchpad).
    void turn(int angleY, int pixelY = 0)
    {
        // The event is sent to the window, which finds the item under the point, so the middle has
        // to be given in scene coordinates.
        const QPointF middle = wheel->mapToScene(QPointF(wheel->width() / 2, wheel->height() / 2));
        QWheelEvent event(middle, harness->window()->mapToGlobal(middle.toPoint()), QPoint(0, pixelY),
                          QPoint(0, angleY), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(harness->window(), &event);
        harness->settle();
    }

    std::unique_ptr<QmlHarness> harness;
    QQuickItem* root = nullptr;
    QQuickItem* wheel = nullptr;
};

TEST_F(StoryWheelViewTest, EachNotchTurnsOneItemAndPartsOfANotchAddUp)
{
    // Parts of a notch add up: -120, -120, -60, -60 make three notches, from 6 to 9. A change of
    // direction drops the rest: after -80 a 120 gives 5, where a plain sum of 40 would stay at 6.
    struct Case {
        const char* name;
        std::vector<int> angles;
        int expected;
    };
    // Towards the member (a negative angle) goes on to later months.
    const std::vector<Case> cases = {
        {"one notch", {-120}, 7},
        {"three notches", {-120, -120, -120}, 9},
        {"40 then 80", {-40, -80}, 7},
        {"40 alone", {-40}, 6},
        {"a notch back", {120}, 5},
        {"two and a half notches, then half a notch", {-120, -120, -60, -60}, 9},
        {"part of a notch, then the other way", {-80, 120}, 5},
        {"past the end", {-120, -120, -120, -120, -120, -120, -120, -120}, 12},
    };
    for (const Case& c : cases) {
        // Goes by way of 1, because setting the 6 that value already holds would be no change and
        // would not turn the wheel back. wheelRest is cleared so that no part of a notch reaches
        // the next case.
        wheel->setProperty("value", 1);
        wheel->setProperty("value", 6);
        wheel->setProperty("wheelRest", 0);
        harness->settle();
        ASSERT_EQ(selected(), 6) << c.name;
        for (int angle : c.angles)
            turn(angle);
        EXPECT_EQ(selected(), c.expected) << c.name;
        // A wheel that has not moved reports nothing, and settledAt may still hold an earlier
        // case's value.
        if (c.expected != 6) {
            EXPECT_EQ(root->property("settledAt").toInt(), c.expected) << c.name;
        }
    }
    harness->grabTo(QStringLiteral("story-wheel-turned"));
}

TEST_F(StoryWheelViewTest, ATouchpadTurnsOneItemPerItemHeightOfTravel)
{
    const int itemHeight = wheel->property("itemHeight").toInt();
    // A touchpad sends both; the travel in pixels counts.
    turn(-15, -itemHeight / 2);
    EXPECT_EQ(selected(), 6);
    // The two angles add up to only a quarter of a notch, so the step to 7 comes from the pixels.
    turn(-15, -itemHeight / 2);
    EXPECT_EQ(selected(), 7);
    turn(-30, -2 * itemHeight);
    EXPECT_EQ(selected(), 9);
}

} // namespace
