/*
 * Checks the three linked wheels for choosing a birthday: where they open for a stored date, how
 * the day list follows year and month, and what confirm() answers. A wheel works with indexes into
 * string lists whose entry 0 is the placeholder, so a chosen index of 0 means nothing is chosen.
 * start() sets the lists and positions, the turn methods move one wheel, and confirm() returns
 * either a date or an empty string with a toast.
 */
#include "features/mine/birthday_wheel_state.h"

#include "core/storage/app_prefs.h"
#include "features/mine/basic_db.h"

#include "support/account_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList withPlaceholder(int from, int to)
{
    // With the placeholder at 0, months and days that start at 1 have an index equal to their
    // number, while 1890 in kYears is at index 1.
    QStringList list{BasicDb::placeholder()};
    for (int n = from; n <= to; ++n)
        list << QString::number(n);
    return list;
}

const QStringList kYears = withPlaceholder(1890, 2030);
const QStringList kMonths = withPlaceholder(1, 12);

struct Opened {
    QString year, month, day;
};

Opened openedOn(BirthdayWheelState& wheel)
{
    // value() gives an empty string for an index outside the list, so a wrong index shows up as a
    // failed comparison.
    return {wheel.years().value(wheel.yearIndex()), wheel.months().value(wheel.monthIndex()),
            wheel.days().value(wheel.dayIndex())};
}

} // namespace

TEST(BirthdayWheelTest, OpensOnTheStoredDateOrOnTheFallbacks)
{
    struct Case {
        QString born;
        QString year, month, day;
    };
    // The parts are judged one by one. In "1800-13-1" the year and month are not in the lists and
    // fall back to 2000 and 5, while day 1 stays. In "1999-02-30" the day does not exist, so it
    // falls back to 4 and is not clamped to 28. Four parts are no date at all, so nothing of them
    // is kept.
    const QList<Case> cases = {
        {"1988-02-09", "1988", "2", "9"}, {"2000-05-04", "2000", "5", "4"}, {"", "2000", "5", "4"},
        {"2000/05/04", "2000", "5", "4"}, {"1999-02-30", "1999", "2", "4"}, {"1800-13-1", "2000", "5", "1"},
        {"x-7-y", "2000", "7", "4"},      {"1999-2-3-4", "2000", "5", "4"}, {"2024-02-29", "2024", "2", "29"},
    };
    for (const Case& c : cases) {
        BirthdayWheelState wheel;
        wheel.start(c.born, kMonths, kYears);
        const Opened at = openedOn(wheel);
        EXPECT_EQ(at.year, c.year) << c.born.toStdString();
        EXPECT_EQ(at.month, c.month) << c.born.toStdString();
        EXPECT_EQ(at.day, c.day) << c.born.toStdString();
    }
    // A year list without 2000 opens on its first real entry.
    BirthdayWheelState wheel;
    wheel.start("", kMonths, withPlaceholder(1950, 1960));
    EXPECT_EQ(wheel.yearIndex(), 1);
}

TEST(BirthdayWheelTest, TheDayListFollowsTheGregorianCalendar)
{
    struct Case {
        QString year, month;
        int days;
    };
    // 1900 is divisible by 100 but not by 400 and has no leap day; 2000 is divisible by 400 and
    // has one.
    const QList<Case> cases = {
        {"2023", "1", 31},
        {"2023", "2", 28},
        {"2024", "2", 29},
        {"2000", "2", 29},
        {"1900", "2", 28},
        {"2023", "4", 30},
        {"2023", "6", 30},
        {"2023", "7", 31},
        {"2023", "8", 31},
        {"2023", "9", 30},
        {"2023", "10", 31},
        {"2023", "11", 30},
        {"2023", "12", 31},
        // The placeholders count as 2000 and January.
        {BasicDb::placeholder(), "2", 29},
        {"2023", BasicDb::placeholder(), 31},
    };
    for (const Case& c : cases) {
        const QStringList days = BirthdayWheelState::dayList(c.year, c.month);
        EXPECT_EQ(days.size(), c.days + 1) << c.year.toStdString() << "-" << c.month.toStdString();
        EXPECT_EQ(days.first(), BasicDb::placeholder());
        EXPECT_EQ(days.last(), QString::number(c.days));
    }
}

TEST(BirthdayWheelTest, TurningAWheelClampsTheDayAndTheAnswerIsPadded)
{
    BirthdayWheelState wheel;
    wheel.start("1999-12-31", kMonths, kYears);
    // February 1999 has no day 31, so the day moves to the last one there is, 28.
    wheel.turnMonth(int(kMonths.indexOf("2")));
    EXPECT_EQ(wheel.days().value(wheel.dayIndex()), "28");
    EXPECT_EQ(wheel.confirm(), "1999-02-28");

    wheel.start("2024-02-29", kMonths, kYears);
    wheel.turnYear(int(kYears.indexOf("2023")));
    EXPECT_EQ(wheel.days().value(wheel.dayIndex()), "28");
    wheel.turnYear(int(kYears.indexOf("2000")));
    // The list grows to the placeholder and 29 days, but the day stays on 28: an earlier clamp is
    // not undone when a longer month returns.
    EXPECT_EQ(wheel.days().size(), 30);
    EXPECT_EQ(wheel.days().value(wheel.dayIndex()), "28");
    wheel.turnDay(29);
    EXPECT_EQ(wheel.confirm(), "2000-02-29");

    // The year is never padded.
    wheel.start("999-1-5", kMonths, QStringList{BasicDb::placeholder(), "999"});
    EXPECT_EQ(wheel.confirm(), "999-01-05");
}

TEST(BirthdayWheelTest, APlaceholderOnAWheelIsNamedInOrderAndNothingIsAnswered)
{
    AccountFixture account;
    // The toast texts are translated, so the language is fixed before they are compared.
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    struct Case {
        int year, month, day;
        QString toast;
    };
    // These are wheel indexes: year 5 is 1894 and month 3 is March. With several wheels on the
    // placeholder, a single toast names the first in the order year, month, day.
    const QList<Case> cases = {
        {0, 0, 0, "Select a valid year"},
        {5, 0, 0, "Select a valid month"},
        {5, 3, 0, "Select a valid day"},
    };
    for (const Case& c : cases) {
        BirthdayWheelState wheel;
        QSignalSpy toasts(&wheel, &BirthdayWheelState::toastRequested);
        wheel.start("2000-05-04", kMonths, kYears);
        wheel.turnYear(c.year);
        wheel.turnMonth(c.month);
        wheel.turnDay(c.day);
        EXPECT_EQ(wheel.confirm(), "");
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts.first().first().toString(), c.toast);
    }
}
