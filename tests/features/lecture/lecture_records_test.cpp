/*
 * Checks the lecture record's conversions and its validity rules without a server or database. A
 * LectureItem is packed into a message body, where ∯ separates pairs and ≫ separates key from
 * value, and into a typed map that must read back equal. The last tests sort limit times into long
 * term, expired and valid, and turn them into text under a fixed clock and time zone.
 */
#include "features/lecture/lecture_body.h"
#include "features/lecture/lecture_validity.h"
#include "features/lecture/models/lecture_item.h"

#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

LectureItem sample()
{
    LectureItem item;
    item.videoId = "L1";
    item.videoName = "T";
    item.imgPath = "c.jpg";
    item.videoPath = "v.mp4";
    item.duration = "01:05";
    item.createTime = 1'700'000'000'123;
    return item;
}

} // namespace

TEST(LectureItemTest, BodyPairsInTheirOrder)
{
    // The video id and creation time are not part of the body, and a limit of 0 is still written
    // out.
    EXPECT_EQ(sample().toMsgString(0),
              QStringLiteral("video_name≫T∯img_path≫c.jpg∯video_path≫v.mp4∯limit_time≫0∯duration≫01:05"));
    // Limit times beyond 32 bits survive.
    EXPECT_EQ(lectureLimitTimeFromMsg(sample().toMsgString(4'102'444'800'000)), 4'102'444'800'000);
}

TEST(LectureItemTest, MapRoundTripAndKinds)
{
    const QVariantMap map = sample().toMap();
    EXPECT_EQ(map.size(), 6);
    EXPECT_FALSE(map.contains("id"));
    EXPECT_EQ(map.value("create_time").typeId(), QMetaType::LongLong);
    EXPECT_EQ(LectureItem::fromMap(map), sample());

    // A null value counts as absent and leaves the default, unlike a value of the wrong type,
    // which throws below.
    const LectureItem empty = LectureItem::fromMap({{"video_name", QVariant()}});
    EXPECT_EQ(empty, LectureItem());

    for (const char* key : {"video_id", "video_name", "img_path", "video_path", "duration"}) {
        QVariantMap wrong = map;
        wrong.insert(key, qint64(5));
        EXPECT_THROW(LectureItem::fromMap(wrong), LectureFieldError) << key;
    }
    QVariantMap wrongTime = map;
    wrongTime.insert("create_time", QStringLiteral("12"));
    EXPECT_THROW(LectureItem::fromMap(wrongTime), LectureFieldError);
}

TEST(LectureBodyTest, ReaderRules)
{
    struct Case {
        QString body;
        QHash<QString, QString> pairs;
    };
    // In the first body the later a replaces the earlier one, while the pair with an empty key and
    // the piece without ≫ are dropped. In the second, keys are trimmed but values keep their
    // spaces, and only the first ≫ splits.
    const std::vector<Case> cases{
        {"a≫1∯b≫2∯a≫3∯≫4∯c", {{"a", "3"}, {"b", "2"}}},
        {" video_name ≫ T ∯img_path≫x≫y", {{"video_name", " T "}, {"img_path", "x≫y"}}},
        {"", {}},
        {"∯∯", {}},
        {"k≫", {{"k", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readMsgBody(c.body), c.pairs) << c.body.toStdString();
}

TEST(LectureBodyTest, LimitTimeOfABody)
{
    // With two limit_time pairs the first one counts, 42 and not 7, whereas readMsgBody keeps the
    // last duplicate. Text that is no whole number gives 0.
    const std::vector<std::pair<QString, qint64>> cases{
        {"video_name≫T", 0},
        {"limit_time≫soon", 0},
        {"limit_time≫ 1700000000000 ", 1'700'000'000'000},
        {" limit_time ≫42∯limit_time≫7", 42},
        {"limit_time≫12.5", 0},
        {"limit_time≫-3", -3},
    };
    for (const auto& [body, limit] : cases)
        EXPECT_EQ(lectureLimitTimeFromMsg(body), limit) << body.toStdString();
}

TEST(LectureValidityTest, LongTermExpiredValid)
{
    const qint64 now = 1'700'000'000'000;
    EXPECT_EQ(lectureValidity(0, now), LectureValidity::longTerm);
    EXPECT_EQ(lectureValidity(-5, now), LectureValidity::longTerm);
    EXPECT_EQ(lectureValidity(now - 1, now), LectureValidity::expired);
    // The limit itself is still valid; expiry starts one millisecond later.
    EXPECT_EQ(lectureValidity(now, now), LectureValidity::valid);
    EXPECT_EQ(lectureValidity(now + 1, now), LectureValidity::valid);
}

TEST(LectureValidityTest, TextsOnTheClock)
{
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    // The C library picks up a changed TZ only through tzset, so it is called here and again after
    // restoring.
    tzset();
    FakeClock clock(1'700'000'000'000); // 2023-11-15 06:13:20 in Shanghai
    AccountFixture account;
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    EXPECT_EQ(lectureLimitTimeText(1'700'000'000'000), "2023-11-15 06:13:20");
    EXPECT_EQ(lectureValidityText(0), "Long term effective");
    EXPECT_EQ(lectureValidityText(clock.nowMs() - 1), "Expired");
    EXPECT_EQ(lectureValidityText(clock.nowMs()), QStringLiteral("Effective：2023-11-15 06:13:20"));
    // A null array means TZ was unset, which differs from set but empty, so it is removed again
    // instead of being set to nothing.
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}
