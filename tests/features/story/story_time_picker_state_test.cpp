/*
 * Checks how the time picker turns text into a date and back, first through its static functions
 * with tables of cases and then through a live state object. A start text is read by position, and
 * parts that are missing or out of range are replaced, so it gives a date whatever it holds. A
 * typed year is treated more strictly and may be turned down. The live tests run a sequence of
 * changes on one object, so each expected value depends on the steps before it.
 */
#include "features/story/story_time_picker_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Parts = StoryTimePickerState::Parts;
using Answer = StoryTimePickerState::DialogAnswer;

// Sends the text through both directions, so a case covers the reading of the parts and the
// writing of the result together.
QString format(const QString& initial)
{
    return StoryTimePickerState::formatResult(StoryTimePickerState::parseInitial(initial));
}

} // namespace

TEST(StoryTimePickerStateTest, StartUpReadsEachPartAtItsPlaceWithDefaultsAndClamps)
{
    // Parts fall back one by one: "2024ab07xx1502" keeps year, day, minute and second, while month
    // becomes 01 and hour 00. Values too high are lowered to their limit: in "20241399996161"
    // month 13 becomes 12, day 99 becomes 31, hour 99 becomes 23, and minute and second 61 become
    // 59. A leading minus shifts the other places by one.
    const struct {
        const char* initial;
        const char* result;
    } cases[] = {
        {"", "2000-01-01 00:00:00"},
        {"20240307091502", "2024-03-07 09:15:02"},
        {"20230229120000", "2023-02-28 12:00:00"},
        {"-00440315120000", "-0044-03-15 12:00:00"},
        {"-12", "2000-01-01 00:00:00"},
        {"99991231235959", "5000-12-31 23:59:59"},
        {"-99991231235959", "-5000-12-31 23:59:59"},
        {"2024", "2024-01-01 00:00:00"},
        {"abcdefgh", "2000-01-01 00:00:00"},
        {"2024ab07xx1502", "2024-01-07 00:15:02"},
        {"2024022912000", "2024-02-29 12:00:00"},   // 13 digits: no second
        {"202402291200001", "2024-02-29 12:00:00"}, // 15 digits without a sign: the last one unread
        {"20241399996161", "2024-12-31 23:59:59"},
        {"00000229120000", "0000-02-29 12:00:00"},
        {"-01000229000000", "-0100-02-28 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(c.initial), QString::fromUtf8(c.result)) << c.initial;
}

TEST(StoryTimePickerStateTest, YearLabelsAndDaysOfAMonth)
{
    // The year is padded to four digits and the minus stands outside them, so -50 takes five
    // characters.
    EXPECT_EQ(StoryTimePickerState::yearStr(50), "0050");
    EXPECT_EQ(StoryTimePickerState::yearStr(2024), "2024");
    EXPECT_EQ(StoryTimePickerState::yearStr(0), "0000");
    EXPECT_EQ(StoryTimePickerState::yearStr(-50), "-0050");
    EXPECT_EQ(StoryTimePickerState::yearStr(-5000), "-5000");

    // Leap years follow the same division rule below zero: -4 and -400 have 29 days in February,
    // -100 has 28, and year 0 counts as a leap year. A month outside 1 to 12 gives 30 instead of
    // failing.
    const struct {
        int year, month, days;
    } cases[] = {{2023, 1, 31}, {2023, 4, 30},  {2023, 2, 28},  {2024, 2, 29},  {0, 2, 29},    {4, 2, 29},
                 {-4, 2, 29},   {400, 2, 29},   {-400, 2, 29},  {100, 2, 28},   {-100, 2, 28}, {1900, 2, 28},
                 {2000, 2, 29}, {2023, 12, 31}, {2023, 11, 30}, {2023, 13, 30}, {2023, 0, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(StoryTimePickerState::daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;

    const StoryTimePickerState state;
    EXPECT_EQ(state.yearLabel(-44), "-0044");
    EXPECT_EQ(state.partLabel(7), "07");
    EXPECT_EQ(state.partLabel(59), "59");
}

TEST(StoryTimePickerStateTest, DesktopYearFieldRules)
{
    // An empty optional means that no year can be read, which is not the same as year 0: "-0"
    // gives 0 and "-" gives nothing. Other characters are skipped, so "20a24" reads as 2024.
    const struct {
        const char* text;
        std::optional<int> year;
    } cases[] = {
        {"2024", 2024},
        {"-7", -7},
        {" -7 ", -7},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"5000", 5000},
        {"5001", std::nullopt},
        {"6000", std::nullopt},
        {"123456", std::nullopt}, // only 12345 is read: above 5000
        {"004", 4},
        {"-0", 0},
        {"20a24", 2024},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoryTimePickerState::typedYear(QString::fromUtf8(c.text)), c.year) << c.text;
}

TEST(StoryTimePickerStateTest, YearDialogRules)
{
    // Blank text or a lone minus leaves the year alone without complaint, while a malformed or
    // out-of-range number is refused. Unlike the desktop field, a minus in the wrong place is not
    // skipped: "12-3" is refused.
    const struct {
        const char* text;
        Answer answer;
        int year;
    } cases[] = {
        {"", Answer::NoChange, 0},      {"   ", Answer::NoChange, 0},     {"-", Answer::NoChange, 0},
        {"12-3", Answer::Refused, 0},   {"--5", Answer::Refused, 0},      {"-5001", Answer::Refused, 0},
        {"5001", Answer::Refused, 0},   {"5000", Answer::Accepted, 5000}, {"-5000", Answer::Accepted, -5000},
        {"-44", Answer::Accepted, -44}, {" 0 ", Answer::Accepted, 0},
    };
    for (const auto& c : cases) {
        const auto outcome = StoryTimePickerState::dialogYear(QString::fromUtf8(c.text));
        EXPECT_EQ(outcome.answer, c.answer) << c.text;
        // The year is checked for the other two answers as well, where it stays 0, so callers have
        // to look at the answer first: 0 is also a year that can be accepted.
        EXPECT_EQ(outcome.year, c.year) << c.text;
    }
}

struct StoryTimePickerSheetStateTest : ::testing::Test {
    AccountFixture account;
    // The refusal message is compared with a translated string, so the language is fixed before
    // each test.
    void SetUp() override { ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en"))); }
};

TEST_F(StoryTimePickerSheetStateTest, ChangingYearOrMonthPullsTheDayBackIntoTheMonth)
{
    StoryTimePickerState state;
    state.setInitial("20230131101010");
    EXPECT_EQ(state.days().size(), 31);
    // Month and day indexes count from 0. Day 31 does not exist in February 2023 and is lowered to
    // 28.
    state.setMonthIndex(1); // February 2023
    EXPECT_EQ(state.day(), 28);
    EXPECT_EQ(state.days().size(), 28);
    // Year indexes start at -5000, so a year's index is the year plus 5000: 2024 is at 7024.
    state.setYearIndex(2024 + 5000);
    EXPECT_EQ(state.days().size(), 29);
    EXPECT_EQ(state.day(), 28); // a longer month keeps the day
    // Index 28 is day 29, which exists because 2024 is a leap year.
    state.setDayIndex(28);
    EXPECT_EQ(state.day(), 29);
    // Year -100 is at index 4900 and is no leap year, so day 29 drops to 28.
    state.setYearIndex(-100 + 5000);
    EXPECT_EQ(state.day(), 28);
    state.setYearIndex(-400 + 5000);
    // Year -400 is a leap year, but the day stayed at 28 after the last change and has to be
    // chosen again.
    state.setDayIndex(28);
    EXPECT_EQ(state.confirm(), "-0400-02-29 10:10:10");
}

TEST_F(StoryTimePickerSheetStateTest, DesktopFieldTypedOneCharacterAtATime)
{
    StoryTimePickerState state;
    state.setDesktopForm(true);
    state.setInitial("20240307091502");
    EXPECT_EQ(state.startYearText(), "2024");
    QSignalSpy toasts(&state, &StoryTimePickerState::toastRequested);

    // "-" then "7": the year before the era, written with four digits.
    state.typeYear("-");
    EXPECT_EQ(state.year(), 2024);
    state.typeYear("-7");
    EXPECT_EQ(state.year(), -7);
    EXPECT_EQ(state.confirm(), "-0007-03-07 09:15:02");

    // 6000 one digit at a time: the year stays 600, and OK refuses what the field shows.
    for (const char* typed : {"6", "60", "600", "6000"})
        state.typeYear(typed);
    EXPECT_EQ(state.year(), 600);
    // An empty result means refused: the sheet has nothing to hand on and a toast is requested
    // instead.
    EXPECT_EQ(state.confirm(), "");
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), AppStrings::timePickerNotFormat());
    state.typeYear("600");
    EXPECT_EQ(state.confirm(), "0600-03-07 09:15:02");

    // A lone "-" shows no year; 123456 reads as 12345, above the range.
    state.typeYear("-");
    EXPECT_EQ(state.confirm(), "");
    state.typeYear("123456");
    EXPECT_EQ(state.year(), 600);
    EXPECT_EQ(state.confirm(), "");
    // Leading zeros are accepted, so the field agrees with year 600 again and confirming works.
    state.typeYear("0600");
    EXPECT_EQ(state.confirm(), "0600-03-07 09:15:02");
    // One toast for each refused confirm: after "6000", after "-" and after "123456". Typing alone
    // requests none.
    EXPECT_EQ(toasts.size(), 3);
}

TEST_F(StoryTimePickerSheetStateTest, WheelFormTakesTheDialogsYearAndNeverChecksAField)
{
    StoryTimePickerState state;
    state.setInitial("20240229080000");
    QSignalSpy toasts(&state, &StoryTimePickerState::toastRequested);
    // An empty QVariant stands for a dialog closed without an answer. Like the lone minus, it
    // changes nothing and shows no toast.
    state.answerYearDialog(QVariant());
    state.answerYearDialog("-");
    EXPECT_EQ(toasts.size(), 0);
    state.answerYearDialog("12-3");
    state.answerYearDialog("-5001");
    // Both refused answers bring a toast at once, without waiting for confirm(), and the year
    // stays at 2024.
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(state.year(), 2024);
    state.answerYearDialog("-1");
    EXPECT_EQ(state.year(), -1);
    // -1 + 5000 = 4999, so the wheel follows a year that came from the dialog.
    EXPECT_EQ(state.yearIndex(), 4999);
    EXPECT_EQ(state.day(), 28); // -1 is no leap year
    state.setHour(23);
    state.setMinute(59);
    state.setSecond(59);
    // The month has to be set before the day: February of year -1 has 28 days, while index 30
    // needs a month with 31.
    state.setMonthIndex(11);
    state.setDayIndex(30);
    EXPECT_EQ(state.confirm(), "-0001-12-31 23:59:59");
    // The upper limit itself is accepted.
    state.answerYearDialog("5000");
    EXPECT_EQ(state.year(), 5000);
}
