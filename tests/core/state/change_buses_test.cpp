/*
 * Contrasts two shared buses by counting their signals: the score bus stays silent when a score is
 * repeated, the avatar bus signals the repeat too, and both ignore an empty user name.
 */
#include "core/state/user_avatar_bus.h"
#include "core/state/user_score_bus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(UserScoreBusTest, NotifiesOnlyWhenTheScoreChanges)
{
    // The bus is a shared instance, so scores published here stay in it after the test; distinct
    // user names keep tests apart.
    UserScoreBus& bus = UserScoreBus::instance();
    QSignalSpy spy(&bus, &UserScoreBus::changed);
    bus.publish("score_a", 5);
    bus.publish("score_a", 5);
    EXPECT_EQ(spy.count(), 1);
    bus.publish("score_a", 6);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(bus.scoreOf("score_a"), 6);
    bus.publish("", 9);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(bus.scoreOf(""), std::nullopt);
    EXPECT_EQ(bus.scoreOf("score_nobody"), std::nullopt);
}

TEST(UserAvatarBusTest, NotifiesEveryPublishButIgnoresAnEmptyUserName)
{
    UserAvatarBus& bus = UserAvatarBus::instance();
    QSignalSpy spy(&bus, &UserAvatarBus::changed);
    bus.publish("avatar_a", "a/1.jpg");
    bus.publish("avatar_a", "a/1.jpg");
    EXPECT_EQ(spy.count(), 2);
    bus.publish("", "b.jpg");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(bus.last(), (UserAvatarChange{"avatar_a", "a/1.jpg"}));
}
