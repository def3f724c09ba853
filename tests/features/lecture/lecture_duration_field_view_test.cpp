#include "support/qml_harness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The field inside a white page, wired the way an owner uses it: a pick sets the value.
const QByteArray kOwner = R"(
import QtQuick
import Marlowfen
Rectangle {
    property alias field: field
    property var picks: []
    width: 200; height: 300; color: "#F0F0F0"
    LectureDurationField {
        id: field
        x: 60; y: 20
        value: 5
        maximum: 59
        unit: "min"
        onPicked: number => { picks = picks.concat([number]); value = number }
    }
}
)";

QVariantList picks(QQuickItem* root) { return root->property("picks").toList(); }

} // namespace

TEST(LectureDurationFieldViewTest, OffersZeroToMaximumAndReportsOnlyNewNumbers)
{
    QmlHarness harness;
    QQuickItem* root = harness.loadQml(kOwner);
    ASSERT_NE(root, nullptr);
    QQuickItem* box = harness.find("lectureDurationBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("count").toInt(), 60);
    EXPECT_EQ(box->property("displayText").toString(), "5");
    EXPECT_EQ(harness.find("lectureDurationUnit")->property("text").toString(), "min");
    harness.grabTo("lecture_duration_field");

    ASSERT_TRUE(harness.click("lectureDurationBox"));
    harness.settle();
    harness.grabTo("lecture_duration_field_open");
    QQuickItem* current = harness.findInWindow("lectureDurationEntry5");
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(harness.clickItem(current));
    harness.settle();
    EXPECT_TRUE(picks(root).isEmpty()) << "picking the current value again reports nothing";

    // A new number reaches the owner, which sets it.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 7));
    harness.settle();
    EXPECT_EQ(picks(root), (QVariantList{7}));
    EXPECT_EQ(box->property("displayText").toString(), "7");
    EXPECT_EQ(box->property("currentIndex").toInt(), 7);

    // The owner's value stays what the field shows, whatever the box did.
    root->property("field").value<QObject*>()->setProperty("value", 30);
    harness.settle();
    EXPECT_EQ(box->property("currentIndex").toInt(), 30);
}
