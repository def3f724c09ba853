/*
 * Holds the lists and positions of three date wheels and turns them into a date text. start()
 * fills the lists and places the wheels, the turn methods record a new position, and confirm()
 * reads the result. A turn of year or month goes through followDays(), which rebuilds the day list
 * and keeps the day position inside it.
 */
#include "features/mine/birthday_wheel_state.h"

#include "core/l10n/app_strings.h"
#include "features/mine/basic_db.h"

#include <optional>

namespace {

std::optional<int> decimal(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Where the value stands in the list; else where the fallback text stands; else 1.
int positionOf(const QStringList& list, std::optional<int> value, const QString& fallback)
{
    // The number is written back without leading zeros, so "05" from a stored date finds "5".
    // Position 0 is not accepted as a match because the placeholder stands there.
    if (value) {
        const int at = int(list.indexOf(QString::number(*value)));
        if (at > 0)
            return at;
    }
    const int at = int(list.indexOf(fallback));
    return at >= 0 ? at : 1;
}

int daysIn(int year, int month)
{
    // From September on odd months have 30 days; before that odd months have 31, with August as
    // the exception. February has 29 days in 2024 and 2000, but 28 in 1900.
    if (month >= 9 && month <= 12)
        return month % 2 == 1 ? 30 : 31;
    if (month == 2)
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    return month % 2 == 1 || month == 8 ? 31 : 30;
}

QString twoDigits(const QString& text) { return text.size() == 1 ? QLatin1Char('0') + text : text; }

} // namespace

BirthdayWheelState::BirthdayWheelState(QObject* parent)
    : QObject(parent)
{
}

QStringList BirthdayWheelState::dayList(const QString& year, const QString& month)
{
    const int days = daysIn(decimal(year).value_or(2000), decimal(month).value_or(1));
    QStringList list{BasicDb::placeholder()};
    for (int d = 1; d <= days; ++d)
        list << QString::number(d);
    return list;
}

void BirthdayWheelState::start(const QString& born, const QStringList& months, const QStringList& years)
{
    m_years = years;
    m_months = months;
    const QStringList parts = born.split(QLatin1Char('-'));
    const bool threeParts = parts.size() == 3;
    // A text that does not split into exactly three parts gives no value at all, so the three
    // wheels take their fallbacks.
    const auto part = [&](int i) { return threeParts ? decimal(parts[i]) : std::nullopt; };
    m_yearIdx = positionOf(m_years, part(0), QStringLiteral("2000"));
    m_monthIdx = positionOf(m_months, part(1), QStringLiteral("5"));
    // The day list depends on the two positions above and must exist before the day is looked up.
    // A stored day 31 in a month of 30 is not found and falls back to "4".
    m_days = dayList(m_years.value(m_yearIdx), m_months.value(m_monthIdx));
    m_dayIdx = positionOf(m_days, part(2), QStringLiteral("4"));
    emit listsChanged();
    emit daysChanged();
    emit positionsChanged();
}

void BirthdayWheelState::followDays()
{
    m_days = dayList(m_years.value(m_yearIdx), m_months.value(m_monthIdx));
    // A day's position equals its number, so 31 becomes 30 when the month turns to April; the
    // placeholder at 0 stays.
    m_dayIdx = std::max(0, std::min(m_dayIdx, int(m_days.size()) - 1));
    emit daysChanged();
    emit positionsChanged();
}

void BirthdayWheelState::turnYear(int position)
{
    m_yearIdx = position;
    followDays();
}

void BirthdayWheelState::turnMonth(int position)
{
    m_monthIdx = position;
    followDays();
}

void BirthdayWheelState::turnDay(int position)
{
    m_dayIdx = position;
    emit positionsChanged();
}

QString BirthdayWheelState::confirm()
{
    if (m_yearIdx == 0) {
        emit toastRequested(AppStrings::selectValidYear());
        return {};
    }
    if (m_monthIdx == 0) {
        emit toastRequested(AppStrings::selectValidMonth());
        return {};
    }
    if (m_dayIdx == 0) {
        emit toastRequested(AppStrings::selectValidDay());
        return {};
    }
    // Month and day are padded but the year is used as listed: "1990", "5", "4" gives 1990-05-04.
    return m_years.value(m_yearIdx) + QLatin1Char('-') + twoDigits(m_months.value(m_monthIdx)) + QLatin1Char('-') +
           twoDigits(m_days.value(m_dayIdx));
}
