/*
 * Checks two pieces of logic that need no page: turning a stored time into a short label and a
 * full line, and building the plate menu with its enabled entries and routes. The time cases run
 * as a table under a fixed time zone. The menu cases set the language to English first, because
 * entry texts follow that preference, and compare one column of the entry list at a time.
 */
#include "core/storage/app_prefs.h"
#include "features/abo/abo_plate_menu.h"
#include "features/abo/abo_time_text.h"

#include "support/account_fixture.h"
#include "support/env_scope.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Local time is Shanghai (UTC+8) for the cases below.
struct ShanghaiTime {
    // Members are initialised before the constructor body, so tzset() there already reads the new
    // TZ.
    EnvScope tz{"TZ", "Asia/Shanghai"};
    ShanghaiTime() { tzset(); }
    ~ShanghaiTime() { tzset(); }
};

// One stored text with what timeLabel (label) and formatTime (full) make of it.
struct TimeCase {
    const char* stored;
    const char* label;
    const char* full;
};

// Only epoch digits are moved to local time; a date text without a zone keeps its hour. With
// +02:00 the label goes to UTC, 23:05 - 2 h = 21:05, while the full line keeps the text and only
// swaps the T for a blank. Texts too short to cut, such as "12:30", come back whole.
TEST(AboTimeTextTest, LabelAndFullLineOfEveryKindOfStoredTime)
{
    const ShanghaiTime shanghai;
    // 1714700000000 is 2024-05-03 01:33:20 UTC, 09:33:20 in Shanghai.
    const TimeCase cases[] = {
        {"", "", ""},
        {"1714700000000", "05-03 09:33", "2024/05/03 09:33:20"},
        {"2024-05-03 08:05:00", "05-03 08:05", "2024-05-03 08:05:00"},
        {"2024-05-03T08:05:00.123", "05-03 08:05", "2024-05-03 08:05:00.123"},
        // A zone is read as given and shown in UTC.
        {"2024-05-03T23:05:00+02:00", "05-03 21:05", "2024-05-03 23:05:00+02:00"},
        {"2024-05-03T08:05:00Z", "05-03 08:05", "2024-05-03 08:05:00Z"},
        {"2024-05-03", "05-03 00:00", "2024-05-03"},
        {"yesterday", "yesterday", "yesterday"},
        {"12:30", "12:30", "12:30"},
        // Not a date: positions 5 to 15, the first T a blank.
        {"2024/05/03T08:05:00 extra", "05/03 08:05", "2024/05/03 08:05:00 extra"},
        // Digits too far from the epoch for a date fall to the text rules.
        {"99999999999999999999", "99999999999", "99999999999999999999"},
    };
    // The twenty nines exceed what 64 bits hold, so they are cut as text: positions 5 to 15 are
    // eleven characters, hence eleven nines in the label.
    for (const TimeCase& c : cases) {
        EXPECT_EQ(AboTimeText::timeLabel(QString::fromLatin1(c.stored)), QString::fromLatin1(c.label)) << c.stored;
        EXPECT_EQ(AboTimeText::formatTime(QString::fromLatin1(c.stored)), QString::fromLatin1(c.full)) << c.stored;
    }
}

// Booleans come out as "true" or "false", and an entry without the field gives an empty string, so
// a missing field shows up as a mismatch.
QStringList column(const QVariantList& entries, const char* field)
{
    QStringList out;
    for (const QVariant& entry : entries)
        out << entry.toMap().value(QString::fromLatin1(field)).toString();
    return out;
}

struct AboPlateMenuTest : ::testing::Test {
    AccountFixture account;
    void SetUp() override { ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en")))); }
};

TEST_F(AboPlateMenuTest, OwnPlatesListEightWithThePlateOnShowDisabled)
{
    // The empty map of answers does not matter for one's own plates: the entries other than Goal
    // stay enabled without an answer.
    const QVariantList entries = AboPlateMenu::entries(QStringLiteral("Goal"), false, {});
    EXPECT_EQ(column(entries, "text"), (QStringList{"Happiness Test", "Story", "Goal", "Strategy", "Daily Action",
                                                    "Results", "Dairy", "Wisdom"}));
    EXPECT_EQ(column(entries, "enabled"),
              (QStringList{"true", "true", "false", "true", "true", "true", "true", "true"}));
    EXPECT_TRUE(column(entries, "icon").at(2).endsWith("assets/ui/sub_bar_goal.png"));
}

TEST_F(AboPlateMenuTest, AnotherMembersMenuListsNineEnabledByTheirChecks)
{
    const QMap<QString, bool> allowed{{"happy", true},    {"story", true}, {"story_note", false}, {"goal", true},
                                      {"strategy", true}, {"abo12", true}, {"result", false},     {"todo", true}};
    const QVariantList entries = AboPlateMenu::entries(QStringLiteral("Abo12"), true, allowed);
    // Ties the order of the entries to permissionKeys(), so position n in the other columns can be
    // read as key n, with "story" at 1 and "abo12" at 5.
    EXPECT_EQ(column(entries, "key"), AboPlateMenu::permissionKeys());
    EXPECT_EQ(column(entries, "text").at(1), "Image Records");
    // The plate on show wins over an allowing check; a key without an answer (wisdom) is refused.
    EXPECT_EQ(column(entries, "enabled"),
              (QStringList{"true", "true", "false", "true", "true", "false", "false", "true", "false"}));
}

TEST_F(AboPlateMenuTest, ChoicesLeadToRoutesWithTheMemberEncoded)
{
    // The name holds a blank, a slash and a non-ASCII letter. The slash must become %2F, or it
    // would split the path into one more segment.
    const QString member = QStringLiteral("li lei/小");
    // For one's own plates the member is left out of the route.
    EXPECT_EQ(AboPlateMenu::locationOf("goal", false, member), "/abo/Goal");
    EXPECT_EQ(AboPlateMenu::locationOf("story_note", true, member), "/abo/StoryNote?username=li%20lei%2F%E5%B0%8F");
    EXPECT_EQ(AboPlateMenu::locationOf("story", true, member), "/story-list/li%20lei%2F%E5%B0%8F");
    EXPECT_EQ(AboPlateMenu::locationOf("happy", true, member), "/user-happy/li%20lei%2F%E5%B0%8F");
    // One's own happiness entry has no route, so a caller has to handle an empty location.
    EXPECT_EQ(AboPlateMenu::locationOf("happy", false, member), "");
    // 450 - 208 = 242, and a width of 0 gives 192.
    EXPECT_EQ(AboPlateMenu::leftEdge(450), 242);
    EXPECT_EQ(AboPlateMenu::leftEdge(0), 192);
}

} // namespace
